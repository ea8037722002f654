/*
 * Gives the demo, screenshot and window commands bodies that just return 2.
 */
#include "commands.h"
int command_demo(const Options&, std::ostream&, std::ostream&) { return 2; }
int command_screenshot(const Options&, std::ostream&, std::ostream&) { return 2; }
int command_window(const Options&, std::ostream&, std::ostream&) { return 2; }
