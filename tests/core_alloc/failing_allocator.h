// Allocation failures on demand. This program replaces the global operator new
// and delete (every form), so every allocation the plug-in and the libraries
// below it make through them can be counted and made to fail, one at a time.
// The replacement takes its memory from malloc and gives it back with free, so
// it works alike in the plain and in the sanitizer build (whose malloc keeps
// watching it). Only allocations on the thread that armed it are counted: the
// toolkit's helper threads run on untouched.
//
// Where the request comes from can narrow it further: an allocation counts
// only when the first code asking for it, past the C++ library's own string
// and container code, lies in one of the named libraries. The toolkit's inner
// allocations are thereby left alone: wxWidgets 3.2 cannot survive a failure
// there (it assigns strings in destructors, which ends the process, and asserts
// while unwinding a control half created), so no caller could.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace failing_allocator {

// Count only allocations requested from libraries whose file name contains one
// of `names` (at most four; string literals). Empty: every allocation counts.
void count_only_from(std::initializer_list<const char*> names);

// Counts from now on; nothing fails.
void start_counting();
// From now on the n-th allocation (n >= 1) fails: operator new throws
// std::bad_alloc, its nothrow forms return null. Later ones succeed again.
void fail_nth(size_t n);
// Ends counting; returns the number of allocations since start_counting or fail_nth.
size_t stop();
// Whether the armed failure happened before stop().
bool failed();

}  // namespace failing_allocator
