#include "sessionend.h"

#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace SessionEnd {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_ended{false};
std::atomic<int> g_waitFd{-1};
// Handlers between reading g_waitFd and their shutdown of it.
std::atomic<int> g_inHandler{0};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "used from a signal handler");

extern "C" void onSessionSignal(int)
{
    const int savedErrno = errno;
    // The waiter publishes its socket before it reads g_ended, and this sets
    // g_ended before it reads the socket: one of the two always sees the
    // other, so no wait can slip between them.
    g_ended.store(true);
    g_inHandler.fetch_add(1);
    const int fd = g_waitFd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    g_inHandler.fetch_sub(1);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

int install()
{
    if (g_pipe[0] >= 0)
        return g_pipe[0];
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return -1;
    }
    struct sigaction sa = {};
    sa.sa_handler = onSessionSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    return g_pipe[0];
}

void end()
{
    onSessionSignal(0);
}

bool ended()
{
    return g_ended.load(std::memory_order_relaxed);
}

bool beginWait(int fd)
{
    g_waitFd.store(fd);
    if (!g_ended.load())
        return true;
    endWait();
    return false;
}

void endWait()
{
    g_waitFd.store(-1);
    // A handler on another thread may still hold the old number; the socket
    // must stay open (and its number unused) until that handler is done.
    while (g_inHandler.load() != 0) {
    }
}

} // namespace SessionEnd
