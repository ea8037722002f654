/*
 * Answers the window command with a message and status 2, whatever the options.
 */
#include "commands.h"
int command_window(const Options&, std::ostream&, std::ostream& err) {
    err << "vaxo-workbench: the window is not built yet\n";
    return 2;
}
