// Writing an output file so that a crash or a kill at any moment leaves
// either the old file whole or the new one whole, never a mix or nothing:
// a temporary file in the same folder is written, flushed to the disk and
// renamed over the target, and the folder is flushed so the rename lasts.
//
// The target keeps its permissions. A symlink is written through, to the
// file it names; a target that exists and is not a regular file (a device,
// a FIFO, a directory) is refused and left alone.
#pragma once

#include <functional>
#include <string>
#include <string_view>

bool write_file_atomic(const std::string& path, std::string_view data, std::string& error);

// The steps of a save, in order, for tests that stop a save between two.
enum class SaveStep { temporary_created, half_written, written, synced, renamed, folder_synced };

// Called before each step; returning false makes the step fail as a full
// disk would. Null (the default) for no hook. Tests only.
void set_save_step_hook(std::function<bool(SaveStep)> hook);
