// Small builders for the records a host hands to the plug-in.
#pragma once

#include <cstdint>

#include "hostside/host/controller_description.h"
#include <vaxo/host_records.h>

// A zeroed host record with the given parent window.
HostInstance make_host_instance(wxWindow* parent = nullptr, uint64_t refresh_context = 0);
