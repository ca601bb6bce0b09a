#include "hostaddress.h"

#include "exception.h"
#include "sessionend.h"
#include "socketerror.h"
#include "workerthread.h"

#include <QStringList>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <utility>

namespace HostAddress {

namespace {

bool isLocalhost(const QString &host)
{
    static const char name[] = "localhost";
    if (host.size() != qsizetype(sizeof(name) - 1))
        return false;
    for (qsizetype i = 0; i < host.size(); ++i) {
        char16_t c = host.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(name[i]))
            return false;
    }
    return true;
}

// Four parts separated by ".", each an integer 0..255 written in decimal
// digits. Read without a look-up, and never as octal or hexadecimal.
bool dottedQuad(const QString &host, in_addr *out)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 address = 0;
    for (const QString &part : parts) {
        if (part.isEmpty())
            return false;
        int value = 0;
        for (QChar ch : part) {
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                return false;
            value = value * 10 + (ch.unicode() - u'0');
            if (value > 255)
                return false;
        }
        address = (address << 8) | quint32(value);
    }
    out->s_addr = htonl(address);
    return true;
}

// One look-up, shared by the waiting thread and the worker: whichever lets
// go last frees it and closes the socket pair.
struct LookUp
{
    explicit LookUp(QByteArray name)
        : name(std::move(name))
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ready) != 0) {
            openError = errno;
            ready[0] = ready[1] = -1;
        }
    }
    ~LookUp()
    {
        for (int fd : ready) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    LookUp(const LookUp &) = delete;
    LookUp &operator=(const LookUp &) = delete;

    const QByteArray name;
    int ready[2] = {-1, -1}; // the waiter polls [0]; the worker writes to [1] when done
    int openError = 0;
    // Written by the worker before it sets `finished` (release).
    int rc = 0;
    int savedErrno = 0;
    bool found = false;
    in_addr address{};
    std::atomic<bool> finished{false};
};

void runLookUp(const std::shared_ptr<LookUp> &lookUp)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    errno = 0;
    lookUp->rc = ::getaddrinfo(lookUp->name.constData(), nullptr, &hints, &result);
    lookUp->savedErrno = errno;
    if (lookUp->rc == 0) {
        for (const addrinfo *ai = result; ai; ai = ai->ai_next) {
            if (ai->ai_family == AF_INET && ai->ai_addr) {
                lookUp->address = reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr;
                lookUp->found = true;
                break;
            }
        }
        ::freeaddrinfo(result);
    }
    lookUp->finished.store(true, std::memory_order_release);
    // Fails harmlessly once the waiter has given up and shut its end.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::send(lookUp->ready[1], &byte, 1, MSG_NOSIGNAL);
}

} // namespace

bool literal(const QString &host, in_addr *out)
{
    if (isLocalhost(host)) {
        out->s_addr = htonl(INADDR_LOOPBACK);
        return true;
    }
    return dottedQuad(host, out);
}

in_addr resolve(const QString &host)
{
    in_addr address{};
    if (literal(host, &address))
        return address;

    const QByteArray name = host.toUtf8();
    if (name.contains('\0'))
        SocketError::raise(SocketError::HostNotFound);

    // getaddrinfo cannot be cancelled and may wait as long as the name
    // servers do, so it runs on a worker while this thread waits on one end
    // of a socket pair: the worker's byte or the session's end wakes it. An
    // abandoned worker is detached; the look-up it shares stays alive until
    // the worker lets go of it, so nothing it touches is freed under it.
    auto lookUp = std::make_shared<LookUp>(name);
    if (lookUp->ready[0] < 0)
        SocketError::raiseErrno(lookUp->openError);
    if (!SessionEnd::beginWait(lookUp->ready[0]))
        SocketError::raise(SocketError::HostNotFound);
    std::thread worker;
    try {
        worker = startWorkerThread(runLookUp, lookUp);
    } catch (...) {
        SessionEnd::endWait();
        throw;
    }
    pollfd p{lookUp->ready[0], POLLIN, 0};
    while (!lookUp->finished.load(std::memory_order_acquire) && ::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    SessionEnd::endWait();

    if (!lookUp->finished.load(std::memory_order_acquire)) {
        // Only the session's end wakes the wait early: the program is
        // closing and must not wait on the name servers.
        worker.detach();
        SocketError::raise(SocketError::HostNotFound);
    }
    worker.join();
    if (lookUp->rc != 0)
        SocketError::raise(SocketError::fromAddrInfo(lookUp->rc, lookUp->savedErrno));
    if (!lookUp->found)
        SocketError::raise(SocketError::HostNotFound);
    return lookUp->address;
}

} // namespace HostAddress
