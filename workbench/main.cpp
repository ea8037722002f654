/*
 * Passes the command line to workbench_main and returns its result as the exit status.
 */
#include "workbench/commands/commands.h"

int main(int argc, char** argv) { return workbench_main(argc, argv); }
