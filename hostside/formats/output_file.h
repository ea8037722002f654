// Writing an output file so that a crash or a kill at any moment leaves
// either the old file whole or the new one whole, never a mix or nothing,
// and no stray file: the new contents go into an unnamed file in the same
// folder (O_TMPFILE), flushed to the disk, linked in under a temporary name
// and renamed over the target at once; the folder is flushed so the rename
// lasts. Where the file system has no unnamed files, a named temporary is
// written instead; each one is locked while its save runs, so a later save
// of the same target that also falls back removes those a killed save left.
//
// The folder is reached once and every name is taken relative to it, so a
// target name of up to NAME_MAX bytes, or a path near PATH_MAX, is saved;
// the name's bytes are used as they are.
//
// The target keeps its permissions. A symlink is written through, to the
// file it names; a target that exists and is not a regular file (a device,
// a FIFO, a directory) is refused and left alone, and so is one without
// write permission, as an editor would.
#pragma once

#include <functional>
#include <string>
#include <string_view>

bool write_file_atomic(const std::string& path, std::string_view data, std::string& error);
// The same for contents made a piece at a time, too big to make whole first:
// `next` gives each piece in turn (valid until the next call), then an empty
// one. Nothing of them is kept, so making them costs only a piece's memory.
using NextPiece = std::function<std::string_view()>;
bool write_file_atomic(const std::string& path, const NextPiece& next, std::string& error);

// The steps of a save, in order, for tests that stop a save between two.
enum class SaveStep { temporary_created, half_written, written, synced, renamed, folder_synced };

// Called before each step; returning false makes the step fail as a full
// disk would. Null (the default) for no hook. Tests only.
void set_save_step_hook(std::function<bool(SaveStep)> hook);
// False: saves behave as on a file system without unnamed files, and write
// a named temporary. Tests only.
void set_unnamed_temporaries(bool allowed);
