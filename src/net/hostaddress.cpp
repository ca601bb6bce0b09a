#include "hostaddress.h"

#include "exception.h"
#include "socketerror.h"

#include <QStringList>

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>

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
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    errno = 0;
    const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &result);
    const int savedErrno = errno;
    if (rc != 0)
        SocketError::raise(SocketError::fromAddrInfo(rc, savedErrno));
    bool found = false;
    for (const addrinfo *ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr) {
            address = reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr;
            found = true;
            break;
        }
    }
    ::freeaddrinfo(result);
    if (!found)
        SocketError::raise(SocketError::HostNotFound);
    return address;
}

} // namespace HostAddress
