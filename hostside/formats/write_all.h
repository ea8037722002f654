// Writing a whole buffer to a descriptor: a pipe to a parent process, a
// standard stream, a file being saved. write() may take less than it was
// given (a pipe that fills while a signal arrives) or be interrupted before
// it takes anything; both go on where they stopped.
#pragma once

#include <cstddef>

// True once all `size` bytes are written. False on the first real failure,
// with errno saying why (EIO for a descriptor that took nothing); what was
// written before it stays written.
bool write_all(int fd, const void* data, size_t size);
