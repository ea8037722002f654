// Running a job through the plug-in as the host would: each element asks for
// its packet through the exports, the packet is copied and released before
// the next element runs, and the copy is applied to the job run model.
#pragma once

#include <vector>

#include "hostside/formats/job_file.h"
#include "hostside/host/plugin_host.h"
#include "hostside/run/job_run.h"

// Bit 0 of the element's pulse flags, read from its saved image: what its
// packet alone cannot tell (a pulse word of zero, written or not).
bool pulse_enabled(PluginHost& host, Element& element);

// What element's packet does now: its packet, and whether its pulse is on.
StepEffect element_effect(PluginHost& host, Element& element);

// Creates a headless element per job element (the host's controllers already
// reported), loads its image and runs it, in list order. False with `error`
// set when the plug-in refuses an element.
bool run_job(PluginHost& host, const std::vector<JobElement>& elements, JobRun& run, std::string& error);
