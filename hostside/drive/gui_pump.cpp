/*
 * Alternates yields to wx with short sleeps until a condition holds or time runs out.
 */
#include "hostside/drive/gui_pump.h"

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

bool pump_until(const std::function<bool()>& done, int milliseconds) {
    wxStopWatch clock;
    for (;;) {
        wxTheApp->Yield(true);
        if (done && done()) return true;
        // Tested after done, so a condition met by the last yield still counts.
        if (clock.Time() >= milliseconds) return !done;
        wxMilliSleep(5);
    }
}

void pump_events(int milliseconds) { pump_until(nullptr, milliseconds); }
