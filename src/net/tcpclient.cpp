#include "tcpclient.h"

#include "exception.h"
#include "hostaddress.h"
#include "replyreader.h"
#include "socketerror.h"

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
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int DefaultReplyTimeLimitMs = 30000;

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
    std::atomic<bool> finished{false};
};

void runConnect(ConnectAttempt *attempt)
{
    int err = 0;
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
    int socketTimeout = 0; // the socket's receive time-out in ms, 0: none
    ReplyReader reader;
    QByteArray textCode;
    Clock::time_point requestStart;
    Clock::time_point lastData;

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

    void writeAll(const QByteArray &bytes)
    {
        const char *p = bytes.constData();
        std::size_t left = std::size_t(bytes.size());
        while (left > 0) {
            const ssize_t sent = ::send(fd, p, left, MSG_NOSIGNAL);
            if (sent < 0) {
                const int err = errno;
                if (err == EINTR)
                    continue;
                const int code = SocketError::fromErrno(err);
                if (code == SocketError::ConnectionAborted || code == SocketError::ConnectionReset
                    || code == SocketError::Shutdown)
                    closeSocket();
                SocketError::raise(code);
            }
            p += sent;
            left -= std::size_t(sent);
        }
    }

    // Milliseconds until the first bound on this wait runs out; -1 without
    // any bound, 0 when one has run out.
    int waitBudget() const
    {
        const Clock::time_point now = Clock::now();
        Clock::time_point deadline = Clock::time_point::max();
        if (readTimeout > 0)
            deadline = lastData + milliseconds(readTimeout);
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

    // Sets the socket's receive time-out for a wait of at most `budget` ms
    // (-1: no bound); false when the system refuses.
    bool boundWait(int budget)
    {
        const bool fits = budget < 0 ? socketTimeout == 0
                                     : socketTimeout > 0 && socketTimeout <= budget && socketTimeout >= budget / 2;
        if (fits)
            return true;
        const int ms = budget < 0 ? 0 : budget;
        timeval tv{};
        tv.tv_sec = ms / 1000;
        tv.tv_usec = (ms % 1000) * 1000;
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            return false;
        socketTimeout = ms;
        return true;
    }

    std::size_t receive(char *into, std::size_t capacity)
    {
        for (;;) {
            const int budget = waitBudget();
            if (budget == 0)
                // The server stays silent (or never ends its reply). Drop the
                // connection so that a late reply can never be read as the
                // answer to a later request.
                failClosed("Read timed out.");
            // The wait for data happens inside recv, bounded by the
            // socket's own receive time-out: one call per chunk, as few as a
            // bare loop makes. The time-out is touched only when it would
            // overrun what is left of the bound, or is far shorter than that.
            if (!boundWait(budget))
                throw EConnectionError(QStringLiteral("Read timed out."));

            const ssize_t got = ::recv(fd, into, capacity, 0);
            if (got > 0) {
                lastData = Clock::now();
                return std::size_t(got);
            }
            if (got == 0)
                failClosed("Connection Closed Gracefully.");
            const int err = errno;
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

    // Connects on a worker while this thread sleeps for the time-out. At the
    // time-out the worker's connect is woken by shutting the socket down
    // (closing alone does not wake a thread blocked in connect on Linux), and
    // the worker is always joined before this returns.
    void connectWithTimeout(const sockaddr_in &peer, int timeoutMs)
    {
        ConnectAttempt attempt;
        attempt.fd = fd;
        attempt.peer = peer;

        std::thread worker;
        try {
            worker = std::thread(runConnect, &attempt);
        } catch (const std::system_error &e) {
            throw EConnectionError(QStringLiteral("Thread creation error: %1")
                                       .arg(QString::fromLocal8Bit(std::strerror(e.code().value()))));
        }
        const Clock::time_point start = Clock::now();

        bool finished = false;
        if (timeoutMs > 0) {
            int remaining = timeoutMs;
            bool stoppedEarly = false;
            while (remaining > 125) {
                std::this_thread::sleep_for(milliseconds(125));
                remaining -= 125;
                if (attempt.finished.load(std::memory_order_acquire)) {
                    stoppedEarly = true;
                    break;
                }
            }
            if (!stoppedEarly)
                std::this_thread::sleep_until(start + milliseconds(timeoutMs));
            finished = attempt.finished.load(std::memory_order_acquire);
            if (!finished) {
                // The worker may not have entered connect() yet when the first
                // shutdown lands, so repeat it until the worker is out.
                for (int round = 0; !attempt.finished.load(std::memory_order_acquire); ++round) {
                    ::shutdown(fd, SHUT_RDWR);
                    std::this_thread::sleep_for(milliseconds(round < 20 ? 1 : 10));
                }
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
    d->socketTimeout = 0;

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
    d->requestStart = d->lastData = Clock::now();
    d->writeAll(text.toByteArray() + QByteArrayLiteral("\r\n"));
    Private::SocketSource source(d.get());
    QByteArray code = d->reader.readReply(source);
    d->textCode = std::move(code);
}

QByteArray TcpClient::textCode() const
{
    return d->textCode;
}
