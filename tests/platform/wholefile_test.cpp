// WriteAllBytes: every byte reaches the descriptor across short and interrupted writes, and a
// failing write gives its errno.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/wholefile.h"

namespace {

// A handler has to be installed: an ignored signal would not interrupt write(), and the default
// action of SIGUSR1 would end the process.
void Ignore(int) {}

std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    // 131 * i alone repeats every 256 bytes, so a lost or swapped 4096-byte block would leave the
    // same pattern. The i / 4093 term shifts it as the data goes on.
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
    return s;
}

// A pipe far smaller than the data, a reader that drains it slowly and signals without
// SA_RESTART hitting the blocked writer: write() returns short counts and EINTR.
TEST(WriteAllBytes, ShortAndInterruptedWritesStillWriteEverything)
{
    struct sigaction sa{}, saved{};
    sa.sa_handler = Ignore;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART
    ASSERT_EQ(::sigaction(SIGUSR1, &sa, &saved), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);

    const std::string data = Pattern(2 * 1024 * 1024 + 7);
    const pthread_t writer = ::pthread_self();
    std::atomic<bool> writing{true};
    std::string got;
    std::thread reader([&] {
        char buf[3000];
        for (;;) {
            if (writing)
                ::pthread_kill(writer, SIGUSR1);
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    const int error = WriteAllBytes(fds[1], data);
    // The signals stop first; closing the write end then gives the reader its end of file, without
    // which the join would wait forever.
    writing = false;
    ::close(fds[1]);
    // The old signal action returns only after this join, since the reader may still send one last
    // signal.
    reader.join();
    ::close(fds[0]);
    ::sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(got.size(), data.size());
    // A plain comparison keeps two megabytes of data out of the failure message.
    EXPECT_TRUE(got == data);
}

TEST(WriteAllBytes, FailingWriteGivesItsErrno)
{
    // With the default action the pipe case would end the process instead of returning EPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    struct Case
    {
        const char* what;
        int (*open)();
        int expected;
    };
    const Case cases[] = {
        {"a full device", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }, ENOSPC},
        {"a descriptor open for reading", [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }, EBADF},
        {"a pipe nobody reads",
         [] {
             int fds[2];
             if (::pipe(fds) != 0)
                 return -1;
             ::close(fds[0]);
             return fds[1];
         },
         EPIPE},
    };
    for (const Case& c : cases) {
        const int fd = c.open();
        ASSERT_GE(fd, 0) << c.what;
        EXPECT_EQ(WriteAllBytes(fd, "some bytes"), c.expected) << c.what;
        ::close(fd);
    }
    EXPECT_EQ(WriteAllBytes(-1, "x"), EBADF);
    std::signal(SIGPIPE, previous);
}

TEST(WriteAllBytes, NothingToWriteCallsNothing)
{
    // The descriptor is as bad as in the EBADF case above, so a result of 0 shows that no write
    // was tried.
    EXPECT_EQ(WriteAllBytes(-1, std::string_view()), 0);
}

} // namespace
