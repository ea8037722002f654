/*
 * Reports a broken invariant on stderr, then ends the process.
 */
#include "fuzz/support/fuzz_input.h"

#include <cstdio>
#include <cstdlib>

void fuzz_failure(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    // abort() need not flush stdio buffers.
    std::fflush(stderr);
    std::abort();
}
