/*
 * Replaces the global operator new and delete so that a test can count allocations or make a
 * chosen one fail. Arming records the calling thread and resets the counters; from then until
 * stop(), each operator new asks take_turn() whether to fail before it takes memory. When library
 * names are set, a stack walk first decides whether the request counts. The state is shared
 * through plain globals without a lock, so one thread should arm, run and stop.
 */
#include "tests/core_alloc/failing_allocator.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Plain constant-initialised globals: operator new runs before any constructor.
bool g_counting = false;
pthread_t g_thread;
size_t g_count = 0;
// Counted from 1; 0 means count without failing.
size_t g_fail_at = 0;
bool g_failed = false;
constexpr int kMaxNames = 4;
const char* g_names[kMaxNames] = {};
int g_name_count = 0;

bool in_this_program(const Dl_info& info) {
    static Dl_info self{};
    if (!self.dli_fbase) dladdr(reinterpret_cast<void*>(&in_this_program), &self);
    return info.dli_fbase == self.dli_fbase;
}

// Whether the first caller past operator new, the C++ library and this program
// lies in one of the named libraries.
bool requested_by_named_library() {
    void* frames[48];
    const int depth = backtrace(frames, 48);
    for (int i = 1; i < depth; ++i) {
        Dl_info info{};
        if (!dladdr(frames[i], &info) || !info.dli_fname) return false;
        // The first frame in some other library decides. A plug-in call that allocates through
        // libstdc++ still counts for the plug-in, but one that passes through a further, unnamed
        // library does not.
        if (in_this_program(info) || std::strstr(info.dli_fname, "libstdc++")) continue;
        for (int k = 0; k < g_name_count; ++k)
            if (std::strstr(info.dli_fname, g_names[k])) return true;
        return false;
    }
    return false;
}

// True when this allocation is the one to fail.
bool take_turn() {
    if (!g_counting || !pthread_equal(pthread_self(), g_thread)) return false;
    if (g_name_count > 0) {
        // With counting still on, an allocation made by the lookup would come back here and start
        // another lookup.
        g_counting = false;  // whatever the lookup allocates is not ours to count
        const bool counts = requested_by_named_library();
        g_counting = true;
        if (!counts) return false;
    }
    ++g_count;
    // Only the exact match fails: after fail_nth(3), requests 1 and 2 succeed, 3 fails and 4
    // succeeds again, so code that recovers can allocate.
    if (g_fail_at == 0 || g_count != g_fail_at) return false;
    g_failed = true;
    return true;
}

// malloc(0) may return null, which the callers would take for exhausted memory.
void* allocate(size_t size) noexcept { return std::malloc(size ? size : 1); }

void* allocate_aligned(size_t size, std::align_val_t alignment) noexcept {
    void* p = nullptr;
    // posix_memalign rejects alignments below the size of a pointer.
    const size_t align = std::max(static_cast<size_t>(alignment), sizeof(void*));
    return posix_memalign(&p, align, size ? size : 1) == 0 ? p : nullptr;
}

void* or_throw(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace failing_allocator {

// Replaces the earlier list; an empty one counts every request of the armed thread. Only the
// pointers are kept, so the strings must outlive their use, as literals do.
void count_only_from(std::initializer_list<const char*> names) {
    g_name_count = 0;
    for (const char* name : names)
        if (g_name_count < kMaxNames) g_names[g_name_count++] = name;
    void* warm[2];
    backtrace(warm, 2);  // its first call loads the unwinder, outside any count
}

void start_counting() {
    g_thread = pthread_self();
    g_count = 0;
    g_fail_at = 0;
    g_failed = false;
    // Set last, once the thread and the counters are ready.
    g_counting = true;
}

void fail_nth(size_t n) {
    start_counting();
    // Must follow start_counting(), which resets it to 0.
    g_fail_at = n;
}

size_t stop() {
    g_counting = false;
    return g_count;
}

// Still valid after stop(); the next arming clears it.
bool failed() { return g_failed; }

}  // namespace failing_allocator

void* operator new(size_t size) {
    if (take_turn()) throw std::bad_alloc();
    return or_throw(allocate(size));
}
void* operator new[](size_t size) {
    if (take_turn()) throw std::bad_alloc();
    return or_throw(allocate(size));
}
// The nothrow forms report a chosen failure as null, where the others throw bad_alloc.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return take_turn() ? nullptr : allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return take_turn() ? nullptr : allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) {
    if (take_turn()) throw std::bad_alloc();
    return or_throw(allocate_aligned(size, alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    if (take_turn()) throw std::bad_alloc();
    return or_throw(allocate_aligned(size, alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return take_turn() ? nullptr : allocate_aligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return take_turn() ? nullptr : allocate_aligned(size, alignment);
}

// Memory from malloc and posix_memalign both goes back through free, so each form of delete can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
