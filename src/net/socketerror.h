#pragma once

#include <QString>

// Socket failures are reported with Windows Sockets numbers and texts, one
// set of messages whatever the system's own numbering; an error that has no
// such number keeps its errno and shows the system's own text.
namespace SocketError {

// Windows Sockets numbers used by the client's own decisions.
enum Code : int {
    Interrupted = 10004,
    BadFile = 10009,
    AccessDenied = 10013,
    BadAddress = 10014,
    InvalidArgument = 10022,
    TooManyFiles = 10024,
    WouldBlock = 10035,
    InProgress = 10036,
    AlreadyInProgress = 10037,
    NotSocket = 10038,
    MessageTooLong = 10040,
    AddressInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    NetworkReset = 10052,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NoBufferSpace = 10055,
    IsConnected = 10056,
    NotConnected = 10057,
    Shutdown = 10058,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostDown = 10064,
    HostUnreachable = 10065,
    HostNotFound = 11001,
};

// The Windows Sockets number for a POSIX errno value. A value with no
// counterpart keeps its own number (always below 10000).
int fromErrno(int err);

// The Windows Sockets number for a getaddrinfo() result; sysErrno is the
// errno seen right after the call (used for EAI_SYSTEM).
int fromAddrInfo(int gaiError, int sysErrno);

// The text for a number: the table's; for an errno value the table lacks,
// the system's own description; "" for any other number.
QString text(int code);

// "Socket Error # <code>" CR LF <text>.
QString message(int code);

// Throws ESocketError(code, message(code)).
[[noreturn]] void raise(int code);

// Same for an errno value.
[[noreturn]] void raiseErrno(int err);

} // namespace SocketError
