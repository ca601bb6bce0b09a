#include "tcpclient.h"

#include "exception.h"
#include "hostaddress.h"
#include "replyreader.h"
#include "sessionend.h"
#include "socketerror.h"
#include "workerthread.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int DefaultReplyTimeLimitMs = 30000;

// The connect's wait looks at the worker every slice; a time-out no longer
// than one slice is slept whole.
constexpr milliseconds ConnectWaitSlice{125};
// How often the waiting thread looks whether the worker has begun its connect.
constexpr std::chrono::microseconds WorkerStartPoll{100};
// An abandoned connect is shut down again until the worker is out of it: the
// first shutdown may land before the worker has entered connect(). The first
// rounds follow each other closely, since the worker is normally out at once;
// after that a slower pace spares the processor.
constexpr int QuickShutdownRounds = 20;
constexpr milliseconds QuickShutdownPause{1};
constexpr milliseconds SlowShutdownPause{10};

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// What the connect worker shares with the waiting thread. The worker writes
// `error` before it sets `finished` (release); the waiting thread reads
// `error` only after it has seen `finished` (acquire) or joined.
struct ConnectAttempt
{
    int fd = -1;
    sockaddr_in peer{};
    int error = 0;
    // Set just before connect() is called: the time-out counts from there.
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
};

void runConnect(ConnectAttempt *attempt)
{
    int err = 0;
    attempt->started.store(true, std::memory_order_release);
    if (::connect(attempt->fd, reinterpret_cast<const sockaddr *>(&attempt->peer), sizeof attempt->peer) != 0) {
        err = errno;
        if (err == EINTR) {
            // The connect goes on in the background; wait for its outcome.
            pollfd p{attempt->fd, POLLOUT, 0};
            while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
            socklen_t len = sizeof err;
            if (::getsockopt(attempt->fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        }
    }
    attempt->error = err;
    attempt->finished.store(true, std::memory_order_release);
}

} // namespace

struct TcpClient::Private
{
    // Feeds the reply reader from the socket, applying the waits' bounds and
    // the failure rules of the exchange.
    class SocketSource final : public ByteSource
    {
    public:
        explicit SocketSource(TcpClient::Private *d)
            : d(d)
        {
        }
        std::size_t receive(char *into, std::size_t capacity) override { return d->receive(into, capacity); }

    private:
        TcpClient::Private *d;
    };

    explicit Private(TcpClient *q)
        : q(q)
    {
    }

    TcpClient *q;
    QString host;
    int port = 0;
    int readTimeout = 0;
    int replyTimeLimit = DefaultReplyTimeLimitMs;
    int fd = -1;
    // The socket's own time-outs in ms (0: none), changed only when a wait
    // needs it, so that a request normally costs no setsockopt.
    int receiveTimeout = 0;
    int sendTimeout = 0;
    ReplyReader reader;
    ReplyReader::CodeText textCode;
    std::vector<char> line; // the request line, its capacity kept between requests
    Clock::time_point requestStart;
    Clock::time_point waitStart; // the request, or the last progress of the exchange
    Clock::time_point now;       // the last clock reading
    bool nowIsCurrent = false;   // nothing has happened since `now` was read
    bool progressed = false;     // bytes moved since waitStart

    // Shut down for sending, then close; errors of both are of no use here.
    void closeSocket()
    {
        if (fd < 0)
            return;
        const int old = fd;
        fd = -1;
        ::shutdown(old, SHUT_WR);
        ::close(old);
    }

    void fireDisconnected()
    {
        if (q->onDisconnected)
            q->onDisconnected();
    }

    [[noreturn]] void failClosed(const char *message)
    {
        closeSocket();
        fireDisconnected();
        throw EConnectionError(latin1(message));
    }

    // A wait that runs out (or the session's end) drops the connection, so
    // that a late reply can never be read as the answer to a later request
    // and a half-sent line never starts the next one.
    [[noreturn]] void failWait(int socketError)
    {
        if (SessionEnd::ended() || socketError == 0)
            failClosed("Read timed out.");
        closeSocket();
        fireDisconnected();
        SocketError::raise(socketError);
    }

    // Milliseconds the coming wait may take: the read time-out from the last
    // progress, and no later than the reply time limit from the request.
    // -1 without any bound, 0 when one has run out. Reads the clock once,
    // and not at all right after the request started.
    int waitBudget()
    {
        if (!nowIsCurrent)
            now = Clock::now();
        nowIsCurrent = false;
        if (progressed) {
            waitStart = now;
            progressed = false;
        }
        Clock::time_point deadline = Clock::time_point::max();
        if (readTimeout > 0)
            deadline = waitStart + milliseconds(readTimeout);
        if (replyTimeLimit > 0)
            deadline = std::min(deadline, requestStart + milliseconds(replyTimeLimit));
        if (deadline == Clock::time_point::max())
            return -1;
        if (deadline <= now)
            return 0;
        // Round up so that the wait never ends just before the deadline.
        const auto left = std::chrono::ceil<milliseconds>(deadline - now).count();
        return int(std::min<long long>(left, 1 << 30));
    }

    // Sets the socket's receive or send time-out (`current` caches it) for a
    // wait of at most `budget` ms (-1: no bound); false when the system
    // refuses. A time-out that fits the budget well enough is left alone.
    bool boundWait(int option, int &current, int budget)
    {
        const bool fits = budget < 0 ? current == 0 : current > 0 && current <= budget && current >= budget / 2;
        if (fits)
            return true;
        const int ms = budget < 0 ? 0 : budget;
        timeval tv{};
        tv.tv_sec = ms / 1000;
        tv.tv_usec = (ms % 1000) * 1000;
        if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0)
            return false;
        current = ms;
        return true;
    }

    // Every wait of the exchange blocks inside one send or recv, bounded by
    // the socket's own time-out: one system call per chunk, as few as a bare
    // loop makes. A session-end signal shuts the socket down, which wakes
    // the call at once.
    template<typename Call>
    ssize_t blockingCall(Call call)
    {
        if (!SessionEnd::beginWait(fd))
            failWait(0);
        const ssize_t result = call();
        const int err = errno;
        SessionEnd::endWait();
        errno = err;
        return result;
    }

    // The whole line must be sent within the read time-out of the request.
    // Bytes taken part of the way are no progress: a send that waited for
    // room returns what it copied at the end of its wait, so counting that
    // would let a server that has stopped reading hold the request for twice
    // the bound or more. Request lines are short, so a line that cannot go
    // out in that time means the server has stopped reading.
    void writeAll(const char *p, std::size_t left)
    {
        for (bool firstCall = true;; firstCall = false) {
            const int budget = waitBudget();
            if (budget == 0)
                failWait(SocketError::TimedOut);
            if (!boundWait(SO_SNDTIMEO, sendTimeout, budget))
                SocketError::raiseErrno(errno);
            const ssize_t sent = blockingCall([&] { return ::send(fd, p, left, MSG_NOSIGNAL); });
            if (sent > 0) {
                p += sent;
                left -= std::size_t(sent);
                if (left > 0)
                    continue;
                if (firstCall)
                    // Sent without a wait: the reply's wait starts from the
                    // request's own clock reading.
                    nowIsCurrent = true;
                else
                    // The reply's wait starts when the line is out.
                    progressed = true;
                return;
            }
            const int err = errno;
            if (SessionEnd::ended())
                failWait(0);
            if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK)
                continue;
            const int code = SocketError::fromErrno(err);
            if (code == SocketError::ConnectionAborted || code == SocketError::ConnectionReset
                || code == SocketError::Shutdown)
                closeSocket();
            SocketError::raise(code);
        }
    }

    std::size_t receive(char *into, std::size_t capacity)
    {
        for (;;) {
            const int budget = waitBudget();
            if (budget == 0)
                // The server stays silent (or never ends its reply).
                failWait(0);
            if (!boundWait(SO_RCVTIMEO, receiveTimeout, budget))
                throw EConnectionError(QStringLiteral("Read timed out."));

            const ssize_t got = blockingCall([&] { return ::recv(fd, into, capacity, 0); });
            if (got > 0) {
                progressed = true;
                return std::size_t(got);
            }
            const int err = errno;
            if (SessionEnd::ended())
                failWait(0);
            if (got == 0)
                failClosed("Connection Closed Gracefully.");
            if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK)
                continue;
            const int code = SocketError::fromErrno(err);
            if (code == SocketError::ConnectionAborted || code == SocketError::Shutdown) {
                const bool unfinishedLine = reader.pendingSize() > 0;
                closeSocket();
                if (unfinishedLine)
                    throw EConnectionError(QStringLiteral("Connection Closed Gracefully."));
            }
            SocketError::raise(code);
        }
    }

    void bindAny()
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = 0;
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
            const int code = SocketError::fromErrno(errno);
            if (code == SocketError::AddressInUse)
                throw ESocketError(code, QStringLiteral("Could not bind socket. Address and port are already in use."));
            SocketError::raise(code);
        }
    }

    // Connects on a worker while this thread sleeps (see connect() in the
    // header for how long). At the time-out the worker's connect is woken by shutting the socket down
    // (closing alone does not wake a thread blocked in connect on Linux), and
    // the worker is always joined before this returns.
    void connectWithTimeout(const sockaddr_in &peer, int timeoutMs)
    {
        ConnectAttempt attempt;
        attempt.fd = fd;
        attempt.peer = peer;

        std::thread worker = startWorkerThread(runConnect, &attempt);
        // The bound is for the connect itself, not for the system's start of
        // a thread: on a busy machine the worker may get its first slice of
        // processor time only after the time-out would otherwise be over.
        while (!attempt.started.load(std::memory_order_acquire))
            std::this_thread::sleep_for(WorkerStartPoll);
        const Clock::time_point start = Clock::now();

        bool finished = false;
        if (timeoutMs > 0) {
            milliseconds remaining{timeoutMs};
            bool stoppedEarly = false;
            while (remaining > ConnectWaitSlice) {
                std::this_thread::sleep_for(ConnectWaitSlice);
                remaining -= ConnectWaitSlice;
                if (attempt.finished.load(std::memory_order_acquire)) {
                    stoppedEarly = true;
                    break;
                }
            }
            if (!stoppedEarly)
                std::this_thread::sleep_until(start + milliseconds(timeoutMs));
            finished = attempt.finished.load(std::memory_order_acquire);
            for (int round = 0; !finished && !attempt.finished.load(std::memory_order_acquire); ++round) {
                ::shutdown(fd, SHUT_RDWR);
                std::this_thread::sleep_for(round < QuickShutdownRounds ? QuickShutdownPause : SlowShutdownPause);
            }
        } else {
            finished = true; // no bound: wait for the system's own outcome
        }
        worker.join();

        if (!finished)
            throw EConnectionError(QStringLiteral("Connect timed out."));
        if (attempt.error != 0)
            SocketError::raiseErrno(attempt.error);
    }
};

TcpClient::TcpClient()
    : d(std::make_unique<Private>(this))
{
}

TcpClient::~TcpClient()
{
    d->closeSocket();
}

void TcpClient::setHost(const QString &host)
{
    d->host = host;
}

QString TcpClient::host() const
{
    return d->host;
}

void TcpClient::setPort(int port)
{
    d->port = port;
}

int TcpClient::port() const
{
    return d->port;
}

void TcpClient::setReadTimeout(int ms)
{
    d->readTimeout = std::max(ms, 0);
}

int TcpClient::readTimeout() const
{
    return d->readTimeout;
}

void TcpClient::setReplyTimeLimit(int ms)
{
    d->replyTimeLimit = std::max(ms, 0);
}

int TcpClient::replyTimeLimit() const
{
    return d->replyTimeLimit;
}

void TcpClient::setMaxLineLength(int bytes)
{
    d->reader.setMaxLineLength(bytes);
}

int TcpClient::maxLineLength() const
{
    return d->reader.maxLineLength();
}

bool TcpClient::connected() const
{
    return d->fd >= 0;
}

void TcpClient::connect(int timeoutMs)
{
    if (connected())
        throw EConnectionError(QStringLiteral("Already connected."));

    d->reader.clear();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw ESocketError(SocketError::fromErrno(errno), QStringLiteral("Cannot allocate socket."));
    d->fd = fd;
    d->receiveTimeout = d->sendTimeout = 0;

    try {
        d->bindAny();
        const in_addr address = HostAddress::resolve(d->host);
        if (d->port < 0 || d->port > 65535)
            SocketError::raise(SocketError::InvalidArgument);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_addr = address;
        peer.sin_port = htons(quint16(d->port));
        d->connectWithTimeout(peer, timeoutMs);
        if (onConnected)
            onConnected();
    } catch (...) {
        // Whatever failed, the connect leaves the connection down and says
        // nothing through the disconnect event.
        d->closeSocket();
        throw;
    }
}

void TcpClient::disconnect()
{
    d->closeSocket();
    d->fireDisconnected();
}

void TcpClient::sendCmd(QByteArrayView text)
{
    if (!connected())
        throw EConnectionError(QStringLiteral("Not Connected"));
    d->requestStart = d->waitStart = d->now = Clock::now();
    d->nowIsCurrent = true;
    d->progressed = false;
    d->line.assign(text.begin(), text.end());
    d->line.push_back('\r');
    d->line.push_back('\n');
    d->writeAll(d->line.data(), d->line.size());
    Private::SocketSource source(d.get());
    d->textCode = d->reader.readReplyCode(source);
}

QByteArray TcpClient::textCode() const
{
    return d->textCode.toByteArray();
}
