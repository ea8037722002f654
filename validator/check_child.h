// The child side of one check run: the toolkit as the check needs it, the
// library opened fresh behind the host's guards, the check run, the process
// compared with how it was, everything reported through the message pipe.
#pragma once

#include <cstdint>
#include <string>

#include "validator/checks.h"

struct CheckRequest {
    const CheckInfo* check = nullptr;
    std::string library;
    uint64_t seed = 0;
    int level = 3;
    bool tracing = false;
    int memory_limit_mib = 0;  // 0: none
};

// Exit status of the child; 0 whatever the check found (it reports that).
int run_check_in_this_process(const CheckRequest& request, int channel_fd, const std::string& token);
