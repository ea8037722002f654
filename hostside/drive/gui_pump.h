// Lets the toolkit run what is pending: the display's events, then the
// application's queued events and one idle round, where deferred deletions
// happen. Simulated input arrives only after at least one more yield of our
// own, so callers pump until what they wait for has happened, or the time is
// up.
#pragma once

#include <functional>

// Yields at least once, then again every few milliseconds until `done` holds
// or `milliseconds` have passed; tells whether `done` held (true without one).
bool pump_until(const std::function<bool()>& done, int milliseconds = 2000);

// Yields for `milliseconds`; with 0, once.
void pump_events(int milliseconds);
