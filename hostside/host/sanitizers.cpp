/*
 * Searches LD_PRELOAD for memcheck's preload library; an unset variable means no.
 */
#include "hostside/host/sanitizers.h"

#include <cstdlib>
#include <cstring>

bool under_valgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload_memcheck");
}
