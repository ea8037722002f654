/*
 * Queues benchmark bodies first and runs them later. The register functions append entries to one
 * process-wide list; run_benchmarks hands each entry to Google Benchmark, with its goal and
 * position attached as counters, and then runs them. The list is read once, at the start of that
 * call, so everything must be registered before it.
 */
#include "bench/bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/plugin_path.h"

namespace {

bool g_smoke = false;

struct Registration {
    std::string name;
    BenchBody body;
    double goal;
    bool bytes;
    int repetitions;
    int iterations;
};

std::vector<Registration>& registrations() {
    static std::vector<Registration> all;
    return all;
}

}  // namespace

const VaxoExports& plugin() {
    // Loaded on the first call and never deleted, so the exports stay usable until the process
    // ends. A plug-in that fails to load ends the program with status 2.
    static PluginLibrary* loaded = [] {
        auto* library = new PluginLibrary(plugin_under_test(VAXO_PLUGIN_PATH));
        if (!library->ok()) {
            std::fprintf(stderr, "%s\n", library->error().c_str());
            std::exit(2);
        }
        return library;
    }();
    return loaded->exports();
}

HostInstance blank_host_instance(wxWindow* parent) {
    HostInstance instance;
    std::memset(&instance, 0, sizeof instance);
    instance.parent_window = parent;
    return instance;
}

void register_figure(const std::string& name, double goal, BenchBody ours, BenchBody floor, int repetitions,
                     int iterations) {
    registrations().push_back({name + ":ours", std::move(ours), goal, false, repetitions, iterations});
    // The floor's goal of 0 leaves the goal counter on the ours run alone.
    registrations().push_back({name + ":floor", std::move(floor), 0, false, repetitions, iterations});
}

void register_bytes_figure(const std::string& name, double goal, BenchBody body) {
    registrations().push_back({name + ":bytes", std::move(body), goal, true, 0, 0});
}

bool smoke_run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") == 0) return true;
    return false;
}

int run_benchmarks(int argc, char** argv) {
    g_smoke = smoke_run(argc, argv);
    std::vector<char*> args;
    // Google Benchmark does not know --smoke; left in, it would be reported as unrecognized and
    // the run would end with 1.
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") != 0) args.push_back(argv[i]);
    double order = 0;
    for (const Registration& r : registrations()) {
        const double goal = r.goal;
        BenchBody body = r.body;
        // Repetitions run interleaved; the table puts the figures back in this order.
        order += 1;
        // The lambda is called only after this loop has ended, so it holds its own copies of body,
        // goal and order.
        benchmark::internal::Benchmark* b =
            benchmark::RegisterBenchmark(r.name.c_str(), [body, goal, order](benchmark::State& state) {
                body(state);
                if (goal > 0) state.counters["goal"] = goal;
                state.counters["order"] = order;
            });
        // Wall time: the X server's share of a GUI change is not this process's CPU time.
        b->UseRealTime()->Unit(benchmark::kMicrosecond);
        // Nine repetitions mean nine runs of one iteration each. A fixed iteration count applies
        // only when repetitions is 0, and a smoke run overrides both.
        if (g_smoke || r.bytes || r.repetitions > 0) b->Iterations(1);
        if (!g_smoke && r.repetitions > 0) b->Repetitions(r.repetitions);
        if (!g_smoke && r.repetitions == 0 && r.iterations > 0) b->Iterations(r.iterations);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

bool start_toolkit(char** argv) {
    if (start_gui_toolkit(argv[0])) return true;
    std::fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
    return false;
}
