/*
 * Clears the whole record before setting the parent window and refresh context, so every other
 * field is zero.
 */
#include "tests/support/host_fixtures.h"

#include <cstring>

HostInstance make_host_instance(wxWindow* parent, uint64_t refresh_context) {
    HostInstance instance;
    std::memset(&instance, 0, sizeof instance);
    instance.parent_window = parent;
    instance.refresh_context = refresh_context;
    return instance;
}
