/*
 * Prints an error under the program's name and returns the given status, so a command can end with
 * `return fail(...)`.
 */
#include "workbench/commands/commands.h"

int fail(std::ostream& err, const std::string& message, int status) {
    err << "vaxo-workbench: " << message << "\n";
    return status;
}
