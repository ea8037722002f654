// The Controllers tab: each reported controller with what it offers and the
// bits it keeps for itself, in lines that wrap at blanks, so the tab needs no
// width of its own.
#pragma once

#include <wx/string.h>

#include "hostside/formats/controller_set.h"

wxString controllers_text(const ControllerSet& set);
