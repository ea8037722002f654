/*
 * Opens its own connection to the X display for each call, sends one press and release per notch,
 * and pumps the toolkit for 20 ms before the next. Zero notches send nothing and still succeed.
 */
#include "tests/panel_input/x_wheel.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

#include "hostside/drive/gui_pump.h"

bool send_wheel_notches(int notches) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const unsigned button = notches > 0 ? 5 : 4;  // buttons 4 and 5 are the wheel's
    for (int n = 0; n < std::abs(notches); ++n) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XFlush(display);
        pump_until(nullptr, 20);
    }
    XCloseDisplay(display);
    return true;
}
