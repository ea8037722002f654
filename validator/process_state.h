// What a check run must leave of its process as it found it: descriptors
// 0-2, the working directory and the threads. The plug-in has none of its
// own to open, change or start.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessState {
    struct Descriptor {
        bool open = false;
        dev_t device = 0;
        ino_t inode = 0;
    };
    Descriptor descriptors[3];
    std::string directory;
    int threads = 0;  // besides the toolkit's own (GLib's named threads)
};

ProcessState capture_process_state();

// Each change named: "descriptor 2 (standard error) was closed".
std::vector<std::string> process_state_changes(const ProcessState& before, const ProcessState& after);
