// The host's copy of memory the plug-in pointed at: every kind of pointer
// that cannot be read makes the copy fail, and faults that are not a copy's
// still end the process, or reach the handler that was there before.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "hostside/host/checked_copy.h"
#include "hostside/host/sanitizers.h"

namespace {

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Two pages: the first readable and filled with 'q', the second as asked.
struct Pages {
    explicit Pages(int second) {
        base = static_cast<uint8_t*>(mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        std::memset(base, 'q', 2 * kPage);
        if (second == -1) munmap(base + kPage, kPage);
        else mprotect(base + kPage, kPage, second);
    }
    ~Pages() { munmap(base, 2 * kPage); }
    uint8_t* second() const { return base + kPage; }
    uint8_t* base;
};

// A file mapped for two pages but one page long: reading the second is a bus error.
struct ShortFile {
    ShortFile() {
        char path[] = "/tmp/vaxo-checked-copy-XXXXXX";
        fd = mkstemp(path);
        unlink(path);
        (void)!ftruncate(fd, static_cast<off_t>(kPage));
        base = static_cast<uint8_t*>(mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, fd, 0));
    }
    ~ShortFile() {
        munmap(base, 2 * kPage);
        close(fd);
    }
    int fd;
    uint8_t* base;
};

TEST(CheckedCopy, FailsOnEveryPointerThatCannotBeRead) {
    Pages inaccessible(PROT_NONE), unmapped(-1);
    ShortFile short_file;
    struct Case {
        const char* what;
        const void* from;
        size_t size;
        bool readable;
    };
    const Case cases[] = {
        {"readable memory", inaccessible.base, kPage, true},
        {"nothing at all, from nowhere", nullptr, 0, true},
        {"null", nullptr, 16, false},
        {"the first page", reinterpret_cast<const void*>(uintptr_t{0x10}), 16, false},
        {"an inaccessible page", inaccessible.second(), 16, false},
        {"a range that runs into an inaccessible page", inaccessible.second() - 8, 16, false},
        {"an unmapped page", unmapped.second(), 472, false},
        {"a range that runs into an unmapped page", unmapped.second() - 100, 472, false},
        {"an address outside the canonical range", reinterpret_cast<const void*>(uintptr_t{0xDEADBEEFDEADBEEF}), 8,
         false},
        {"a file mapping past the file's end", short_file.base + kPage, 32, false},
    };
    for (int round = 0; round < 2; ++round) {  // a failed copy leaves the next one working
        for (const Case& c : cases) {
            std::vector<uint8_t> into(c.size + 1, 0xEE);
            EXPECT_EQ(copy_plugin_bytes(c.from, c.size, into.data()), c.readable) << c.what;
            if (c.readable && c.size) {
                EXPECT_EQ(std::memcmp(into.data(), c.from, c.size), 0) << c.what;
            }
            EXPECT_EQ(into[c.size], 0xEE) << c.what << ": nothing written past the copy";
        }
    }
}

// A fault the host makes itself is not a copy's: it ends the process as it
// would have without the copies (the address sanitizer reports it and aborts).
TEST(CheckedCopyDeathTest, LeavesOtherFaultsFatal) {
    Pages inaccessible(PROT_NONE);
    uint8_t byte;
    EXPECT_FALSE(copy_plugin_bytes(inaccessible.second(), 1, &byte));
    EXPECT_EXIT(
        {
            uint8_t copied;
            copy_plugin_bytes(inaccessible.second(), 1, &copied);
            *static_cast<volatile uint8_t*>(inaccessible.second()) = 1;
        },
        testing::KilledBySignal(kUnderSanitizers ? SIGABRT : SIGSEGV), "");
}

// The handler the process had before the first copy still sees the faults
// that are not a copy's. In a process of its own: no copy may have run yet.
TEST(CheckedCopyDeathTest, HandsOtherFaultsToTheHandlerBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Pages inaccessible(PROT_NONE);
    EXPECT_EXIT(
        {
            struct sigaction action {};
            action.sa_handler = [](int) { _exit(42); };
            sigaction(SIGSEGV, &action, nullptr);
            uint8_t copied;
            if (copy_plugin_bytes(inaccessible.second(), 1, &copied)) _exit(1);
            *static_cast<volatile uint8_t*>(inaccessible.second()) = 1;
        },
        testing::ExitedWithCode(42), "");
}

// A handler put in front of the copies' afterwards (the validator's guards)
// gives a copy's fault back first, and the copy fails cleanly under it.
TEST(CheckedCopy, FailsCleanlyUnderALaterHandler) {
    Pages inaccessible(PROT_NONE);
    uint8_t byte;
    copy_plugin_bytes(inaccessible.base, 1, &byte);  // the copies' handler is in place
    static int others;
    others = 0;
    struct sigaction action {}, before {};
    action.sa_sigaction = [](int, siginfo_t* info, void*) {
        end_copy_on_its_fault(info);
        ++others;
    };
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGSEGV, &action, &before);
    const bool copied = copy_plugin_bytes(inaccessible.second(), 8, &byte);
    sigaction(SIGSEGV, &before, nullptr);
    EXPECT_FALSE(copied);
    EXPECT_EQ(others, 0);
}

}  // namespace
