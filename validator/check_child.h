// The child side of one check run: the toolkit as the check needs it, the
// library opened fresh, the check run, everything reported through the pipe.
#pragma once

#include <cstdint>
#include <string>

#include "validator/checks.h"

// Exit status of the child; 0 whatever the check found (it reports that).
int run_check_in_this_process(const CheckInfo& check, const std::string& library, uint64_t seed, int level,
                              bool tracing, int channel_fd);
