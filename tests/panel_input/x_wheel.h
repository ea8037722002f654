// Mouse wheel notches through the X server's test extension (the toolkit and
// wxUIActionSimulator offer no wheel). Apart, so that X11's macros stay out of
// the test sources.
#pragma once

// Positive notches turn the wheel down, negative up; false without a display.
bool send_wheel_notches(int notches);
