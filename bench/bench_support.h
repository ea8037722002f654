// What every benchmark program shares: the plug-in opened with dlopen, as a
// host opens it, and figures registered as pairs, "NAME:ours" and "NAME:floor",
// measured in the same process and the same run. bench_table pairs them up.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "hostside/drive/toolkit_start.h"
#include "hostside/host/plugin_library.h"
#include <vaxo/host_records.h>

// The plug-in built with this tree (VAXO_PLUGIN in the environment overrides it).
const VaxoExports& plugin();

// A zeroed host record.
HostInstance blank_host_instance(wxWindow* parent = nullptr);

using BenchBody = std::function<void(benchmark::State&)>;

// Registers a figure: our code and its floor. `goal` is the ratio ours/floor
// to stay under; 0 means the figure shows growth and has no goal. A figure too
// slow to repeat gives its number of runs (one iteration each). `iterations`
// fixes the iterations of each run (0: as many as the library finds it needs),
// for a figure whose iterations wait between them, untimed.
void register_figure(const std::string& name, double goal, BenchBody ours, BenchBody floor, int repetitions = 0,
                     int iterations = 0);

// Whether the arguments ask for the smoke run (below).
bool smoke_run(int argc, char** argv);

// A figure measured in bytes rather than time (memory): the body sets the
// counters "ours_bytes" and "floor_bytes" itself.
void register_bytes_figure(const std::string& name, double goal, BenchBody body);

// Starts the toolkit for the benchmarks that build windows. It sees only the
// program's name; the other arguments are the benchmarks'. False, with a
// message, where there is no display. stop_toolkit ends it.
bool start_toolkit(char** argv);

// Runs what was registered. `--smoke` runs every benchmark once (the test
// that keeps them from rotting); other arguments go to Google Benchmark.
int run_benchmarks(int argc, char** argv);
