// Reading memory the plug-in pointed at, without trusting the pointer: an
// address that is not mapped, or not readable, makes the copy fail instead
// of ending the host.
//
// The copy is a plain memcpy under a fault handler: a fault inside it ends
// the copy, not the process. It costs a few nanoseconds, where asking the
// kernel to read (process_vm_readv) costs a system call, and the host makes
// three such copies for every element of a job it runs. The handler is put
// in front of whatever SIGSEGV and SIGBUS handler the process has when the
// first copy runs, and hands every other fault on to it. Builds with the
// sanitizers and runs under valgrind ask the kernel instead: both tools
// watch every plain read, and a stale pointer must be the plug-in's fault
// there, not the host's.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

// Copies `size` bytes the plug-in pointed at into `into`; false when they are
// not all readable memory of the process.
bool copy_plugin_bytes(const void* address, size_t size, uint8_t* into);

// For a SIGSEGV or SIGBUS handler installed after the first copy: when the
// fault is a copy's, ends that copy (does not return); otherwise returns.
// A handler that meant to take the fault for itself calls it first, so
// that a copy still fails cleanly under it.
void end_copy_on_its_fault(const siginfo_t* info);
