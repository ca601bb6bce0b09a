/*
 * Runs a scripted line-based TCP server on its own thread so tests can drive a client against
 * controllable replies, delays, drips, closes, resets and refused connections. The test thread
 * changes the script through setters that only touch shared fields under the mutex; the server
 * thread picks those fields up as each request line arrives. Each connection's input is split into
 * lines in readFrom, each line is turned into a timed queue of output pieces by handleLine and
 * enqueue, and flush sends the pieces once they are due. Changes that must touch the listening
 * socket go through runOnServer, which wakes the poll loop with an eventfd and blocks until the
 * command has run. listen() must come before any traffic, and close() or the destructor joins the
 * thread and closes every socket.
 */
#include "fakeserver.h"

#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What happens to the connection once a reply's last piece has been fully written.
enum class After { Nothing, Close, Reset };

struct Output
{
    QByteArray bytes;
    // Bytes of this piece already sent, so a send cut short by a full socket buffer resumes where
    // it stopped.
    qsizetype offset = 0;
    Clock::time_point due;
    After after = After::Nothing;
    // Only the last piece of a dripped reply is true; heldReplies goes down once per reply, when
    // that piece is written or the connection is dropped.
    bool last = true; // the reply's last piece
};

struct Connection
{
    int fd = -1;
    // Bytes received after the last newline, kept until the rest of the line arrives.
    QByteArray partial;
    std::deque<Output> out;
    bool dead = false;
};

struct ScriptedReply
{
    QByteArray bytes;
    After after = After::Nothing;
};

void resetAndClose(int fd)
{
    // A linger of zero makes close() abort the connection with a reset instead of a normal FIN.
    linger lg{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    ::close(fd);
}

bool parseInt(const QByteArray &text, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

struct FakeServer::Private
{
    // Shared with the test's thread, under the mutex.
    mutable std::mutex mutex;
    QByteArray received;
    QList<QByteArray> requests;
    // Every connection ever accepted, whereas openConnections goes down again as connections are
    // dropped.
    int connections = 0;
    int openConnections = 0;
    int heldReplies = 0; // decided, not yet wholly written nor dropped
    bool repeat = false;
    bool shuffle = false;
    int volume = 0;
    std::deque<ScriptedReply> queued;
    int replyDelay = 0;
    int dripBytes = 0;
    int dripInterval = 0;
    int closeAfter = 0;
    int resetAfter = 0;
    bool silent = false;
    bool accepting = true;
    std::unique_ptr<QFile> log;
    std::deque<std::function<void()>> commands;
    std::condition_variable commandDone;
    // Tickets for runOnServer: a caller waits until commandsRun reaches the number its own command
    // was given.
    quint64 commandsQueued = 0;
    quint64 commandsRun = 0;

    // Set by listen(), stable while the thread runs.
    QString address;
    quint16 port = 0;
    // The real bound address, including a port chosen by the system; stopAccepting connects its
    // fillers to it.
    sockaddr_in bound{};
    int listenFd = -1;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stop{false};

    // Server thread only.
    std::vector<Connection> conns;
    std::vector<int> fillersWaiting;   // SYN dropped, never completed
    std::vector<int> fillersConnected; // sitting in the accept queue

    void wake()
    {
        // Adds one to the eventfd counter so poll() in run returns; run reads the counter back to
        // clear it, and a failed write is ignored.
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    // Runs f on the server thread and waits for it; directly when no thread runs.
    void runOnServer(std::function<void()> f)
    {
        // Without a running thread nothing else touches the server-only state, so the command runs
        // at once on the caller's thread.
        std::unique_lock<std::mutex> lock(mutex);
        if (!thread.joinable()) {
            lock.unlock();
            f();
            return;
        }
        commands.push_back(std::move(f));
        const quint64 ticket = ++commandsQueued;
        wake();
        // The wait releases the mutex, letting the server thread pop and run this command; because
        // commands run in order, commandsRun reaching this ticket means this one has finished.
        commandDone.wait(lock, [&] { return commandsRun >= ticket; });
    }

    void runCommands()
    {
        for (;;) {
            std::function<void()> f;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (commands.empty())
                    return;
                f = std::move(commands.front());
                commands.pop_front();
            }
            // Runs without the mutex, so a command may lock it itself, as setAccepting's does.
            f();
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++commandsRun;
            }
            commandDone.notify_all();
        }
    }

    QByteArray defaultReply(const QByteArray &line) // under the mutex
    {
        static const QByteArray command("Command=");
        static const QByteArray commandUser("CommandUser=");
        // Expects "CommandUser=value,query"; for example "CommandUser=-666,122" returns the stored
        // volume, "CommandUser=40,122" stores 40 and returns "1", and a malformed line or unlisted
        // query returns "0".
        if (line.startsWith(commandUser)) {
            const QList<QByteArray> parts = line.mid(commandUser.size()).split(',');
            int value = 0;
            int query = 0;
            if (parts.size() == 2 && parseInt(parts[0], &value) && parseInt(parts[1], &query)) {
                switch (query) {
                case 251:
                    return repeat ? "1" : "0";
                case 250:
                    return shuffle ? "1" : "0";
                case 122:
                    if (value == -666)
                        return QByteArray::number(volume);
                    volume = value;
                    return "1";
                default:
                    break;
                }
            }
            return "0";
        }
        if (line.startsWith(command)) {
            int number = 0;
            // Only 40022 and 40023 change state, toggling repeat and shuffle; any other command,
            // parseable or not, still answers "1".
            if (parseInt(line.mid(command.size()), &number)) {
                if (number == 40022)
                    repeat = !repeat;
                else if (number == 40023)
                    shuffle = !shuffle;
            }
            return "1";
        }
        return "0";
    }

    void enqueue(Connection &c, const QByteArray &bytes, After after, int delayMs, int dripBytes, int dripMs)
    {
        const Clock::time_point base = Clock::now() + milliseconds(delayMs);
        // Without dripping the reply is one piece. With 10 bytes, dripBytes 4, dripMs 50 and delay
        // 100 the pieces are 4, 4 and 2 bytes due at now+100, +150 and +200 ms, and only the third
        // carries the after action and last=true.
        if (dripBytes <= 0 || bytes.size() <= dripBytes) {
            c.out.push_back({bytes, 0, base, after});
            return;
        }
        int i = 0;
        for (qsizetype at = 0; at < bytes.size(); at += dripBytes, ++i) {
            const bool last = at + dripBytes >= bytes.size();
            c.out.push_back({bytes.mid(at, dripBytes), 0, base + milliseconds(qint64(i) * dripMs),
                             last ? after : After::Nothing, last});
        }
    }

    // Returns false when the connection is to go away at once.
    bool handleLine(Connection &c, const QByteArray &line)
    {
        // The script is read under the mutex but the reply is queued after releasing it, because
        // the Connection belongs to the server thread alone.
        QByteArray reply;
        After after = After::Nothing;
        int delay = 0;
        int drip = 0;
        int dripMs = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.append(line);
            bool drop = false;
            // Both countdowns tick on every line; with closeAfterRequests(2) the second line drops
            // the connection without a reply, and if both reach zero on the same line the reset
            // wins.
            if (closeAfter > 0 && --closeAfter == 0) {
                after = After::Close;
                drop = true;
            }
            if (resetAfter > 0 && --resetAfter == 0) {
                after = After::Reset;
                drop = true;
            }
            if (drop) {
                if (after == After::Reset) {
                    resetAndClose(c.fd);
                } else {
                    ::shutdown(c.fd, SHUT_WR);
                    ::close(c.fd);
                }
                c.fd = -1;
                c.dead = true;
                return false;
            }
            // A silent server records the request but queues nothing and holds no reply.
            if (silent)
                return true;
            if (!queued.empty()) {
                // A queued reply is sent exactly as given, with no line ending added, and takes
                // precedence over the built-in answer.
                reply = queued.front().bytes;
                after = queued.front().after;
                queued.pop_front();
            } else {
                reply = defaultReply(line) + "\r\n";
            }
            // Under the request's lock: whoever sees the request sees its reply held.
            ++heldReplies;
            delay = replyDelay;
            drip = dripBytes;
            dripMs = dripInterval;
        }
        enqueue(c, reply, after, delay, drip, dripMs);
        return true;
    }

    void readFrom(Connection &c)
    {
        char buf[65536];
        for (;;) {
            // Reads until the socket would block, so one POLLIN drains everything available; zero
            // bytes means the peer closed and any other error kills the connection.
            const ssize_t got = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (got == 0) {
                c.dead = true;
                return;
            }
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    c.dead = true;
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                received.append(buf, got);
                if (log) {
                    log->write(buf, got);
                    log->flush();
                }
            }
            c.partial.append(buf, got);
            qsizetype start = 0;
            for (;;) {
                const qsizetype lf = c.partial.indexOf('\n', start);
                if (lf < 0)
                    break;
                qsizetype end = lf;
                // A trailing carriage return is stripped, so "A\r\nB" yields the line "A" and
                // leaves "B" in partial.
                if (end > start && c.partial.at(end - 1) == '\r')
                    --end;
                const QByteArray line = c.partial.mid(start, end - start);
                start = lf + 1;
                // The connection was just closed by handleLine, so the remaining input is
                // abandoned.
                if (!handleLine(c, line))
                    return;
            }
            c.partial.remove(0, start);
        }
    }

    void flush(Connection &c, Clock::time_point now)
    {
        // Pieces go out in order and only when due; a later piece never overtakes an earlier one
        // that is still waiting.
        while (!c.dead && !c.out.empty() && c.out.front().due <= now) {
            Output &o = c.out.front();
            while (o.offset < o.bytes.size()) {
                const ssize_t sent = ::send(c.fd, o.bytes.constData() + o.offset, size_t(o.bytes.size() - o.offset),
                                            MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent < 0) {
                    if (errno == EINTR)
                        continue;
                    // EAGAIN leaves the piece at its offset for the next round, whereas any other
                    // error kills the connection.
                    if (errno != EAGAIN && errno != EWOULDBLOCK)
                        c.dead = true;
                    return;
                }
                o.offset += sent;
            }
            const After after = o.after;
            if (o.last) {
                std::lock_guard<std::mutex> lock(mutex);
                --heldReplies;
            }
            c.out.pop_front();
            if (after == After::Close) {
                ::shutdown(c.fd, SHUT_WR);
                c.dead = true;
            } else if (after == After::Reset) {
                resetAndClose(c.fd);
                c.fd = -1;
                c.dead = true;
            }
        }
    }

    void acceptAll()
    {
        for (;;) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            // The listening socket is non-blocking, so the loop ends when accept fails with EAGAIN
            // once the queue is empty.
            const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            Connection c;
            c.fd = fd;
            conns.push_back(std::move(c));
            std::lock_guard<std::mutex> lock(mutex);
            ++connections;
            ++openConnections;
        }
    }

    // A listen backlog of 0 holds one connection; a second SYN is dropped
    // while nobody accepts, and so is the SYN of the client under test.
    void stopAccepting()
    {
        ::listen(listenFd, 0);
        // Each filler connects without blocking; the first whose connection does not complete
        // within 200 ms shows the queue is full and stops the loop, so at most eight fillers are
        // made.
        for (int i = 0; i < 8; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (s < 0)
                break;
            ::connect(s, reinterpret_cast<const sockaddr *>(&bound), sizeof bound);
            pollfd p{s, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) {
                fillersWaiting.push_back(s);
                break;
            }
            fillersConnected.push_back(s);
        }
    }

    void resumeAccepting()
    {
        // Fillers that never got through go first, so that no retried SYN of
        // theirs slips into the queue; then the queued fillers are taken out
        // of the accept queue before anyone else can be accepted.
        for (int s : fillersWaiting)
            ::close(s);
        fillersWaiting.clear();
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                break;
            ::close(fd);
        }
        for (int s : fillersConnected)
            ::close(s);
        fillersConnected.clear();
        ::listen(listenFd, 64);
    }

    void run()
    {
        std::vector<pollfd> fds;
        // Each round runs queued commands, polls, reads, sends whatever is due, accepts and then
        // drops dead connections.
        while (!stop.load(std::memory_order_acquire)) {
            runCommands();
            bool acceptNow;
            {
                std::lock_guard<std::mutex> lock(mutex);
                acceptNow = accepting;
            }
            fds.clear();
            fds.push_back({wakeFd, POLLIN, 0});
            // Connection descriptors start after the wake descriptor and, only while accepting,
            // the listening one.
            const std::size_t firstConn = acceptNow ? 2 : 1;
            if (acceptNow)
                fds.push_back({listenFd, POLLIN, 0});
            const Clock::time_point now = Clock::now();
            int timeout = -1;
            for (const Connection &c : conns) {
                short events = POLLIN;
                if (!c.out.empty()) {
                    if (c.out.front().due <= now) {
                        events |= POLLOUT;
                    } else {
                        // The poll timeout is the time to the earliest piece still waiting,
                        // rounded up so poll never wakes just before it is due; with nothing
                        // waiting it blocks until there is activity or a wake.
                        const auto ms = std::chrono::ceil<milliseconds>(c.out.front().due - now).count();
                        timeout = timeout < 0 ? int(ms) : std::min(timeout, int(ms));
                    }
                }
                fds.push_back({c.fd, events, 0});
            }
            // Taken before acceptAll can append connections, so the indexes into fds stay matched
            // to the connections that were polled.
            const std::size_t polled = conns.size();
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                break;

            if (fds[0].revents & POLLIN) {
                quint64 v;
                [[maybe_unused]] const ssize_t n = ::read(wakeFd, &v, sizeof v);
            }
            for (std::size_t i = 0; i < polled; ++i) {
                if (fds[firstConn + i].revents & (POLLIN | POLLHUP | POLLERR))
                    readFrom(conns[i]);
            }
            const Clock::time_point later = Clock::now();
            // Every connection is flushed with a fresh time, since reading may have queued replies
            // that are already due.
            for (Connection &c : conns)
                flush(c, later);
            if (acceptNow && (fds[1].revents & POLLIN))
                acceptAll();
            dropDead();
        }
    }

    void dropDead()
    {
        for (auto it = conns.begin(); it != conns.end();) {
            if (it->dead) {
                if (it->fd >= 0)
                    ::close(it->fd);
                const auto dropped =
                    std::count_if(it->out.begin(), it->out.end(), [](const Output &o) { return o.last; });
                it = conns.erase(it);
                std::lock_guard<std::mutex> lock(mutex);
                --openConnections;
                heldReplies -= int(dropped);
            } else {
                ++it;
            }
        }
    }

    void shutDown()
    {
        if (thread.joinable()) {
            // The thread is stopped and joined before its sockets are closed, so it never polls a
            // closed descriptor.
            stop.store(true, std::memory_order_release);
            wake();
            thread.join();
        }
        for (Connection &c : conns) {
            if (c.fd >= 0)
                ::close(c.fd);
        }
        conns.clear();
        for (int s : fillersWaiting)
            ::close(s);
        for (int s : fillersConnected)
            ::close(s);
        fillersWaiting.clear();
        fillersConnected.clear();
        if (listenFd >= 0)
            ::close(listenFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
        listenFd = wakeFd = -1;
        std::lock_guard<std::mutex> lock(mutex);
        openConnections = 0;
        heldReplies = 0;
        // Pending commands are discarded, while the received data and the total connection count
        // are left as they were.
        commands.clear();
    }
};

FakeServer::FakeServer()
    : d(std::make_unique<Private>())
{
}

FakeServer::~FakeServer()
{
    close();
}

QString FakeServer::testAddress()
{
    // Process ids stay below 2^22, so every process gets its own address;
    // the first part starts at 10 to stay clear of 127.0.0.x.
    const quint32 pid = quint32(::getpid());
    return QStringLiteral("127.%1.%2.%3").arg(10 + ((pid >> 16) & 0x3f)).arg((pid >> 8) & 0xff).arg(pid & 0xff);
}

bool FakeServer::listen(const QString &address, quint16 port)
{
    // Any earlier server is shut down first, so listen can be called again to restart.
    close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        ::close(fd);
        return false;
    }
    d->listenFd = fd;
    d->wakeFd = wakeFd;
    d->bound = addr;
    d->address = address;
    d->port = ntohs(addr.sin_port);
    // A server restarted after close() must not see the stop flag left set by shutDown.
    d->stop.store(false);
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->accepting = true;
    }
    d->thread = std::thread([this] { d->run(); });
    return true;
}

void FakeServer::close()
{
    d->shutDown();
}

bool FakeServer::isListening() const
{
    return d->thread.joinable();
}

QString FakeServer::address() const
{
    return d->address;
}

quint16 FakeServer::port() const
{
    return d->port;
}

QByteArray FakeServer::received() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->received;
}

QList<QByteArray> FakeServer::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requests;
}

int FakeServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->connections;
}

namespace {

template<typename Pred>
bool pollFor(int timeoutMs, Pred done)
{
    // The condition is checked before the deadline, so even a zero timeout tests it once;
    // otherwise it is retried every 2 ms.
    const Clock::time_point deadline = Clock::now() + milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

} // namespace

bool FakeServer::waitForRequests(int n, int timeoutMs)
{
    return pollFor(timeoutMs, [&] {
        std::lock_guard<std::mutex> lock(d->mutex);
        return d->requests.size() >= n;
    });
}

bool FakeServer::waitForConnections(int n, int timeoutMs)
{
    return pollFor(timeoutMs, [&] {
        std::lock_guard<std::mutex> lock(d->mutex);
        return d->connections >= n;
    });
}

bool FakeServer::waitForOpenConnections(int n, int timeoutMs)
{
    return pollFor(timeoutMs, [&] {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Waits for an exact count rather than a minimum, so n = 0 waits until every connection
        // has gone.
        return d->openConnections == n;
    });
}

bool FakeServer::waitForHeldReplies(int n, int timeoutMs)
{
    return pollFor(timeoutMs, [&] {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Also an exact count: 0 means every decided reply has been written in full or dropped.
        return d->heldReplies == n;
    });
}

void FakeServer::clearReceived()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->received.clear();
    d->requests.clear();
}

void FakeServer::setPlayerState(bool repeat, bool shuffle, int volume)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->repeat = repeat;
    d->shuffle = shuffle;
    d->volume = volume;
}

void FakeServer::queueReply(const QByteArray &raw)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->queued.push_back({raw, After::Nothing});
}

void FakeServer::queueReplyThenClose(const QByteArray &raw)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->queued.push_back({raw, After::Close});
}

void FakeServer::queueReplyThenReset(const QByteArray &raw)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->queued.push_back({raw, After::Reset});
}

void FakeServer::setReplyDelay(int ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->replyDelay = std::max(ms, 0);
}

void FakeServer::setDrip(int bytes, int intervalMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->dripBytes = std::max(bytes, 0);
    d->dripInterval = std::max(intervalMs, 0);
}

void FakeServer::closeAfterRequests(int n)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->closeAfter = std::max(n, 0);
}

void FakeServer::resetAfterRequests(int n)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->resetAfter = std::max(n, 0);
}

void FakeServer::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->silent = silent;
}

void FakeServer::setAccepting(bool accepting)
{
    // The filler sockets and the listening socket belong to the server thread, so the change runs
    // there.
    d->runOnServer([this, accepting] {
        bool was;
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            was = d->accepting;
            d->accepting = accepting;
        }
        // Without a listening socket only the flag changes, and repeating the current setting does
        // nothing, so stopAccepting never runs twice in a row.
        if (d->listenFd < 0 || was == accepting)
            return;
        if (accepting)
            d->resumeAccepting();
        else
            d->stopAccepting();
    });
}

void FakeServer::resetScript()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->queued.clear();
        d->replyDelay = 0;
        d->dripBytes = 0;
        d->dripInterval = 0;
        d->closeAfter = 0;
        d->resetAfter = 0;
        d->silent = false;
    }
    // Player state, received data and the log file are not touched by the reset.
    setAccepting(true);
}

void FakeServer::setLogFile(const QString &path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Under the mutex because readFrom writes to the log on the server thread; an empty path or a
    // file that fails to open leaves logging off.
    d->log.reset();
    if (path.isEmpty())
        return;
    auto file = std::make_unique<QFile>(path);
    if (file->open(QIODevice::WriteOnly | QIODevice::Append))
        d->log = std::move(file);
}
