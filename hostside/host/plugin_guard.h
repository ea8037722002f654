// The host's process while the plug-in's code runs in it. Each stretch of
// the plug-in's code (loading the library, one export call) is a
// PluginActivity. Once a program calls guard_plugin_activities:
//   - an exit() the plug-in makes during one is reported on the host's own
//     standard error ("the plug-in ended the process while loading") and
//     the process ends with status 1, not with the plug-in's status;
//   - after each one the working directory is the host's again, and
//     descriptors 0 to 2 are open again (a closed one is reopened, so that
//     no file the host opens later takes its number). Activities nest: a
//     batch of calls with no file work of the host's between them (a job's
//     elements made or deleted) is one activity, restored once at its end.
// Without the call (the validator, which judges such changes itself) an
// activity does nothing.
#pragma once

// `message_fd`: a descriptor of the host's own, not one the plug-in may close.
void guard_plugin_activities(int message_fd);

// Writes "vaxo-workbench: MESSAGE" to the host's message descriptor (standard
// error without one) and ends the process with status 1, unwinding nothing:
// for a failure met where the plug-in's frames are on the stack.
[[noreturn]] void end_with_report(const char* message);

class PluginActivity {
public:
    // `what` completes "the plug-in ended the process ...": "while loading",
    // "during vaxo_get_save_data". A string literal: it is kept, not copied.
    explicit PluginActivity(const char* what);
    ~PluginActivity();
    PluginActivity(const PluginActivity&) = delete;
    PluginActivity& operator=(const PluginActivity&) = delete;

private:
    const char* outer_;
};
