// The job run as a Value Change Dump, for waveform viewers: one module per
// controller the job uses, one variable per output it drives (named by its
// flag without OUT_, a laser port one 8-bit variable for both modes) and the
// pulse; time 0 is the state before the job, time k the state after element
// k; unknown bits are x.
#pragma once

#include <string>

#include "hostside/run/job_run.h"

std::string job_run_vcd(const JobRun& run);
