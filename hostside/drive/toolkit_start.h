// Starting and ending the toolkit, for every program of the host side: the
// workbench, the validator's check processes, the test, benchmark and fuzz
// programs. The toolkit sees only the program's name; the rest of a command
// line is the program's own.
#pragma once

// Starts wxWidgets as a GUI application, with every image handler. Logging is
// off while it starts: a failure is the caller's to report in its own words,
// and a complaint left queued would pop up as a modal box at the next try.
// `attempts` above one tries again after a short pause, for an X server that
// turns a start away now and then. A console start before this one (in a
// process forked from a headless one) is ended first. False when no attempt
// worked, above all when there is no display.
bool start_gui_toolkit(const char* program, int attempts = 1);

// Starts wxWidgets as a console application: nothing can reach a display.
bool start_console_toolkit(const char* program);

// Ends either start.
void stop_toolkit();
