#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

// A blocking line-protocol TCP client over POSIX sockets (IPv4 only).
// It knows nothing of what it talks to: it connects, writes one request line,
// reads one reply and keeps the reply's code text. Everything runs on the
// calling thread except the connect itself, which runs on a short-lived worker
// so that it can be abandoned at its time-out.
class TcpClient final
{
public:
    TcpClient();
    // Closes an open socket without firing the disconnect event.
    ~TcpClient();
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;

    // Plain settings, read by each connect when it starts.
    void setHost(const QString &host);
    QString host() const;
    void setPort(int port);
    int port() const;

    // Bound in milliseconds on the sending of the whole request line, from
    // the request, and on the wait for reply bytes, from the moment the line
    // is out and again from each received chunk. 0 waits without limit.
    void setReadTimeout(int ms);
    int readTimeout() const;

    // Bound on the whole reply, in milliseconds from the request, so that a
    // server streaming a reply that never ends cannot hold the caller
    // forever. Fails like the read time-out. 0 waits without limit; the
    // default is 30000.
    void setReplyTimeLimit(int ms);
    int replyTimeLimit() const;

    // Longest line accepted before its LF (16384 by default).
    void setMaxLineLength(int bytes);
    int maxLineLength() const;

    // True exactly while the socket is open; reads nothing from the network.
    bool connected() const;

    // Resolves the host (see HostAddress::resolve), then connects on a worker
    // while the caller sleeps: in slices of 125 ms, returning after the first
    // slice that finds the connect finished, and what is left of the time-out
    // after the last slice in one sleep. So a time-out of up to 125 ms (the
    // program's 100) is always slept whole, even when the connect finishes
    // sooner, while connect(1000) to a listening server returns after one
    // slice. Fires onConnected inside the call; a failure (the handler's
    // included) closes the socket and propagates. A time-out of 0 or less
    // waits for the system's own outcome.
    void connect(int timeoutMs);

    // Closes an open socket (ignoring errors) and always fires onDisconnected.
    void disconnect();

    // The command-and-reply exchange that accepts any reply code: writes
    // text + CR LF, then reads one reply into the reply record.
    void sendCmd(QByteArrayView text);

    // The reply record's code text; "" until the first reply is read, and kept
    // across failures, disconnects and connects.
    QByteArray textCode() const;

    std::function<void()> onConnected;
    std::function<void()> onDisconnected;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
