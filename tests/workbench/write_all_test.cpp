// The one writer of whole buffers: a pipe that fills many times over while
// signals interrupt the writer delivers every byte in order; a descriptor
// that cannot take them is a failure with its reason, never a success.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "hostside/formats/write_all.h"

namespace {

std::atomic<int> g_interruptions{0};
void count_interruption(int) { ++g_interruptions; }

// Installs `handler` for `signal` for the scope, the old one back after.
class ScopedHandler {
public:
    ScopedHandler(int signal, void (*handler)(int)) : signal_(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a blocked write() comes back early
        sigaction(signal_, &action, &old_);
    }
    ~ScopedHandler() { sigaction(signal_, &old_, nullptr); }

private:
    int signal_;
    struct sigaction old_ {};
};

TEST(WriteAll, AFullPipeAndInterruptingSignalsLoseNoByte) {
    const ScopedHandler handler(SIGUSR1, count_interruption);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    (void)fcntl(ends[1], F_SETPIPE_SZ, 4096);  // fills after one page
    std::string data(1 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);

    // Each read makes room and signals the writer waiting for it: its write()
    // returns with part of the buffer taken, or with EINTR and nothing taken.
    const pthread_t writer = pthread_self();
    std::atomic<bool> writing{true};
    std::string received;
    std::thread reader([&] {
        char buffer[1000];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            received.append(buffer, static_cast<size_t>(n));
            if (writing) pthread_kill(writer, SIGUSR1);
        }
    });
    const bool written = write_all(ends[1], data.data(), data.size());
    writing = false;
    close(ends[1]);
    reader.join();
    close(ends[0]);

    EXPECT_TRUE(written) << std::strerror(errno);
    EXPECT_GT(g_interruptions.load(), 0) << "the writer was never interrupted: the test shows nothing";
    ASSERT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data) << "the bytes arrived out of order or changed";
}

TEST(WriteAll, ADescriptorThatTakesNothingFailsWithItsReason) {
    const ScopedHandler no_broken_pipe_signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // the reader has gone
    errno = 0;
    EXPECT_FALSE(write_all(ends[1], "lost", 4));
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);

    errno = 0;
    EXPECT_FALSE(write_all(-1, "lost", 4));
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
