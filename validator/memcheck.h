// validate --memcheck: each check run's child executes this program again
// under valgrind's memcheck, with the suppressions shipped beside it, so a
// heap overflow or a use after free in a plug-in built without sanitizers is
// its check's failure, named by valgrind's first error.
#pragma once

#include <string>

#include "validator/check_child.h"

// In the forked child: replaces it with valgrind running the check. Returns
// only when that cannot start.
int run_check_under_memcheck(const CheckRequest& request, int channel_fd, const std::string& token);

// The hidden `validate --run-child TEXT` of the program run under valgrind:
// the request, the message descriptor and the token, as text and back.
std::string encode_child_request(const CheckRequest& request, int channel_fd, const std::string& token);
bool decode_child_request(const std::string& text, CheckRequest& request, int& channel_fd, std::string& token);

// True when valgrind can be run; `error` says how to install it otherwise.
bool memcheck_available(std::string& error);
