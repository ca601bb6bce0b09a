/*
 * Maps POSIX errno values and getaddrinfo() results onto Windows Sockets numbers, then turns any
 * number into a user text and a thrown ESocketError. fromErrno() and fromAddrInfo() produce the
 * number. text() looks it up in one table, falling back to the system's description for an errno
 * left unmapped. message() adds the "Socket Error #" header, and raise() throws with it. Numbers
 * written as bare literals in fromErrno() and fromAddrInfo() have no enum name, so each must also
 * appear as a case in text() or its message would end empty.
 */
#include "socketerror.h"

#include "exception.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace SocketError {

namespace {
// Every Windows Sockets number lies above this; errno values lie below.
constexpr int FirstWindowsNumber = 10000;
} // namespace

// Unmapped values come back unchanged; text() relies on them staying below FirstWindowsNumber to
// tell them from Windows numbers. For example, EPIPE gives Shutdown, 10058, shown as "Cannot send
// or receive after socket is closed."
int fromErrno(int err)
{
    switch (err) {
    case EINTR: return Interrupted;
    case EBADF: return BadFile;
    case EACCES:
    case EPERM: return AccessDenied;
    case EFAULT: return BadAddress;
    case EINVAL: return InvalidArgument;
    case EMFILE:
    case ENFILE: return TooManyFiles;
#if EWOULDBLOCK != EAGAIN
    // Where EWOULDBLOCK equals EAGAIN a second label would be a duplicate case and fail to
    // compile, so the guard adds it only when the two differ.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return WouldBlock;
    case EINPROGRESS: return InProgress;
    case EALREADY: return AlreadyInProgress;
    case ENOTSOCK: return NotSocket;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return MessageTooLong;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
#if EOPNOTSUPP != ENOTSUP
    // Same guard as for EWOULDBLOCK: ENOTSUP gets its own label only when it differs from
    // EOPNOTSUPP.
    case ENOTSUP:
#endif
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return AddressInUse;
    case EADDRNOTAVAIL: return AddressNotAvailable;
    case ENETDOWN: return NetworkDown;
    case ENETUNREACH: return NetworkUnreachable;
    case ENETRESET: return NetworkReset;
    case ECONNABORTED: return ConnectionAborted;
    case ECONNRESET: return ConnectionReset;
    case ENOBUFS:
    case ENOMEM: return NoBufferSpace;
    case EISCONN: return IsConnected;
    case ENOTCONN: return NotConnected;
    // Linux reports a send after the peer went away (or after our own
    // shutdown) as EPIPE; Windows Sockets calls that "after socket is closed".
    case EPIPE:
    case ESHUTDOWN: return Shutdown;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return TimedOut;
    case ECONNREFUSED: return ConnectionRefused;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return HostDown;
    case EHOSTUNREACH: return HostUnreachable;
    case ENOTEMPTY: return 10066;
    // Any other errno, for example one the list lacks, keeps its own number, so text() later shows
    // the system's own words for it.
    default: return err;
    }
}

int fromAddrInfo(int gaiError, int sysErrno)
{
    switch (gaiError) {
    case EAI_SYSTEM:
        // With no errno recorded there is nothing to map, so the failure is reported as a host not
        // found.
        return sysErrno != 0 ? fromErrno(sysErrno) : HostNotFound;
    case EAI_MEMORY:
        return NoBufferSpace;
    case EAI_FAMILY:
        return 10047;
    case EAI_SOCKTYPE:
        return 10044;
    case EAI_BADFLAGS:
        return InvalidArgument;
    // Unknown names, names without an IPv4 address, a resolver that gives up
    // or cannot be reached: for the user all of these mean the host was not
    // found, and only that number has a text.
    default:
        return HostNotFound;
    }
}

// Returns Latin-1 text from the table, strerror() text for a positive errno below
// FirstWindowsNumber, and an empty string otherwise.
QString text(int code)
{
    const char *t = nullptr;
    switch (code) {
    case 10004: t = "Interrupted system call."; break;
    case 10009: t = "Bad file number."; break;
    case 10013: t = "Access denied."; break;
    case 10014: t = "Bad address."; break;
    case 10022: t = "Invalid argument."; break;
    case 10024: t = "Too many open files."; break;
    case 10035: t = "Operation would block. "; break;
    case 10036: t = "Operation now in progress."; break;
    case 10037: t = "Operation already in progress."; break;
    case 10038: t = "Socket operation on non-socket."; break;
    case 10039: t = "Destination address required."; break;
    case 10040: t = "Message too long."; break;
    case 10041: t = "Protocol wrong type for socket."; break;
    case 10042: t = "Bad protocol option."; break;
    case 10043: t = "Protocol not supported."; break;
    case 10044: t = "Socket type not supported."; break;
    case 10045: t = "Operation not supported on socket."; break;
    case 10046: t = "Protocol family not supported."; break;
    case 10047: t = "Address family not supported by protocol family."; break;
    case 10048: t = "Address already in use."; break;
    case 10049: t = "Cannot assign requested address."; break;
    case 10050: t = "Network is down."; break;
    case 10051: t = "Network is unreachable."; break;
    case 10052: t = "Net dropped connection or reset."; break;
    case 10053: t = "Software caused connection abort."; break;
    case 10054: t = "Connection reset by peer."; break;
    case 10055: t = "No buffer space available."; break;
    case 10056: t = "Socket is already connected."; break;
    case 10057: t = "Socket is not connected."; break;
    case 10058: t = "Cannot send or receive after socket is closed."; break;
    case 10059: t = "Too many references, cannot splice."; break;
    case 10060: t = "Connection timed out."; break;
    case 10061: t = "Connection refused."; break;
    case 10062: t = "Too many levels of symbolic links."; break;
    case 10063: t = "File name too long."; break;
    case 10064: t = "Host is down."; break;
    case 10065: t = "No route to host."; break;
    case 10066: t = "Directory not empty"; break;
    case 11001: t = "Host not found."; break;
    default:
        // An errno that fromErrno() left as it is: the system's own words are
        // more use to the user than a bare number.
        if (code > 0 && code < FirstWindowsNumber)
            return QString::fromLocal8Bit(std::strerror(code));
        // Reached for zero, negative numbers and Windows numbers missing from the table.
        return QString();
    }
    return QString::fromLatin1(t);
}

QString message(int code)
{
    // For example, 10061 gives "Socket Error # 10061", CR LF, then "Connection refused."; a number
    // text() does not know leaves only the header and CR LF.
    return QStringLiteral("Socket Error # %1\r\n").arg(code) + text(code);
}

void raise(int code)
{
    // Both the number and the text come from the same code, so a catcher can test the number and
    // show the text.
    throw ESocketError(code, message(code));
}

void raiseErrno(int err)
{
    // The errno is mapped first, so an unmapped one is thrown with its own number and the system's
    // text.
    raise(fromErrno(err));
}

} // namespace SocketError
