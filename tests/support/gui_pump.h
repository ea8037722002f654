// Lets the toolkit deliver pending events. Simulated input arrives only after
// at least one more yield of our own, so tests pump until what they wait for
// has happened, or the time is up.
#pragma once

#include <functional>
#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

// Yields until `done` holds (or, without one, for `ms`); tells whether it held.
inline bool pump_until(const std::function<bool()>& done, int ms = 2000) {
    wxStopWatch clock;
    while (clock.Time() < ms) {
        wxTheApp->Yield(true);
        if (done && done()) return true;
        wxMilliSleep(5);
    }
    return done ? done() : true;
}
