// wxWidgets for the harnesses that need the toolkit: initialised once per
// process as a GUI application (under Xvfb), with asserts made fatal so that a
// wx assert is a finding instead of a modal dialog that never closes.
#pragma once

// Starts wx; aborts when there is no display.
void fuzz_start_wx();
