#include "hostside/host/checked_copy.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

#include "hostside/formats/write_all.h"
#include "hostside/host/sanitizers.h"

namespace {

// The copy running on this thread: where it reads, and where a fault in it
// jumps back to.
struct RunningCopy {
    const char* from;
    size_t size;
    sigjmp_buf* back;
};
thread_local RunningCopy* t_copy = nullptr;

struct sigaction g_segv_before {};
struct sigaction g_bus_before {};

bool copy_faulted(const siginfo_t* info) {
    const RunningCopy* copy = t_copy;
    if (!copy || info->si_code <= 0) return false;  // sent by someone, not met by the copy
    const char* at = static_cast<const char*>(info->si_addr);
    // A general protection fault (an address outside the canonical range)
    // comes without the address.
    if (info->si_code == SI_KERNEL) return true;
    return at >= copy->from && at < copy->from + copy->size;
}

void on_fault(int signal, siginfo_t* info, void* context) {
    end_copy_on_its_fault(info);
    const struct sigaction& before = signal == SIGBUS ? g_bus_before : g_segv_before;
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(signal, info, context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
        return;
    }
    // The process's own answer: a fault comes again on return and ends the
    // process as it would have without us; a sent signal is sent again.
    sigaction(signal, &before, nullptr);
    if (info->si_code <= 0) raise(signal);
}

bool install_fault_handler() {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    // NODEFER: the jump out of the handler leaves the signal unblocked,
    // without a mask to save and restore around every copy.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGSEGV, &action, &g_segv_before) == 0 && sigaction(SIGBUS, &action, &g_bus_before) == 0;
}

// The kernel reads for us: an address that is not mapped is an error code.
bool copy_by_kernel(const void* address, size_t size, uint8_t* into) {
    iovec local{into, size};
    iovec remote{const_cast<void*>(address), size};
    const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(size)) return true;
    if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return false;
    // Where the call is not allowed, a pipe tells readable memory apart too.
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const size_t step = std::min<size_t>(size - done, 4096);
        ok = write_all(pipe_ends[1], static_cast<const uint8_t*>(address) + done, step) &&
             ::read(pipe_ends[0], into + done, step) == static_cast<ssize_t>(step);
        done += step;
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return ok;
}

// Not inlined into its caller: nothing of the caller's may live in a
// register across the jump back.
[[gnu::noinline]] bool copy_under_handler(const void* address, size_t size, uint8_t* into) {
    sigjmp_buf back;
    RunningCopy copy{static_cast<const char*>(address), size, &back};
    if (sigsetjmp(back, 0) != 0) {
        t_copy = nullptr;
        return false;
    }
    t_copy = &copy;
    // The compiler must not move the copy out of the watch, either way.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(into, address, size);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_copy = nullptr;
    return true;
}

}  // namespace

void end_copy_on_its_fault(const siginfo_t* info) {
    if (!copy_faulted(info)) return;
    sigjmp_buf* back = t_copy->back;
    t_copy = nullptr;
    siglongjmp(*back, 1);
}

bool copy_plugin_bytes(const void* address, size_t size, uint8_t* into) {
    if (size == 0) return true;
    if (!address) return false;
    static const bool by_handler = !kUnderSanitizers && !under_valgrind() && install_fault_handler();
    return by_handler ? copy_under_handler(address, size, into) : copy_by_kernel(address, size, into);
}
