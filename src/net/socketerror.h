#pragma once

#include <QString>

// Socket failures are reported with the Windows Sockets numbers and texts the
// user knows from the original program, whatever the system's own numbering.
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
// counterpart keeps its own number, which then shows with an empty text.
int fromErrno(int err);

// The Windows Sockets number for a getaddrinfo() result; sysErrno is the
// errno seen right after the call (used for EAI_SYSTEM).
int fromAddrInfo(int gaiError, int sysErrno);

// The text for a number, "" for a number the table lacks.
QString text(int code);

// "Socket Error # <code>" CR LF <text>.
QString message(int code);

// Throws ESocketError(code, message(code)).
[[noreturn]] void raise(int code);

// Same for an errno value.
[[noreturn]] void raiseErrno(int err);

} // namespace SocketError
