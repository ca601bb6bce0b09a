#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

// A scriptable command server for tests: a real TCP listener on its own
// thread (the client under test blocks the test's thread while it waits).
//
// By default it answers like a media player's command server: one reply line
// per request line, keeping repeat, shuffle and volume. Tests can queue raw
// replies, delay or drip answers, close or reset after a number of requests,
// stay silent, or keep a connect waiting.
class FakeServer final
{
public:
    FakeServer();
    ~FakeServer();
    Q_DISABLE_COPY_MOVE(FakeServer)

    // A loopback address of this process's own, "127.a.b.c" made from the
    // process id, so that test programs running side by side never meet.
    // Never 127.0.0.1.
    static QString testAddress();

    // Starts listening (port 0 picks a free port; see port()). False when the
    // address cannot be bound.
    bool listen(const QString &address = testAddress(), quint16 port = 2266);
    // Stops listening and drops every connection; what was received stays.
    void close();
    bool isListening() const;
    QString address() const;
    quint16 port() const;

    // What arrived, over all connections.
    QByteArray received() const;
    // Each received line, without its LF and one CR before it.
    QList<QByteArray> requests() const;
    // Connections accepted so far.
    int connectionCount() const;
    // Poll (sleeping, no event loop) until the count is reached: requests
    // and connections at least n, open connections and held replies exactly
    // n. A held reply is one decided for a received request but not yet
    // wholly written (it is delayed or dripped); one dropped with its
    // connection is held no more.
    bool waitForRequests(int n, int timeoutMs = 5000);
    bool waitForConnections(int n, int timeoutMs = 5000);
    bool waitForOpenConnections(int n, int timeoutMs = 5000);
    bool waitForHeldReplies(int n, int timeoutMs = 5000);
    void clearReceived();

    // The player-like default answers: "Command=40022" toggles repeat,
    // "Command=40023" shuffle, any other command answers "1";
    // "CommandUser=0,251" answers the repeat state "0"/"1", "CommandUser=0,250"
    // shuffle, "CommandUser=-666,122" the volume, "CommandUser=v,122" sets the
    // volume and answers "1"; anything else answers "0". Answers end in CR LF.
    void setPlayerState(bool repeat, bool shuffle, int volume);

    // The raw bytes (line ends included by the caller) answer the next
    // request instead of the default; first queued, first used.
    void queueReply(const QByteArray &raw);
    // Same, and after writing them the connection is closed (FIN) or reset.
    void queueReplyThenClose(const QByteArray &raw);
    void queueReplyThenReset(const QByteArray &raw);
    // Wait before each answer.
    void setReplyDelay(int ms);
    // Write each answer in pieces of `bytes`, `intervalMs` apart (0: whole).
    void setDrip(int bytes, int intervalMs);
    // After receiving the n-th line from now, close (or reset, SO_LINGER 0)
    // that connection without answering it. One-shot.
    void closeAfterRequests(int n);
    void resetAfterRequests(int n);
    // Read lines but never answer.
    void setSilent(bool silent);
    // false: stop accepting and keep the listen backlog full, so that a new
    // connect waits with its SYN dropped. true: accept again.
    void setAccepting(bool accepting);

    // Back to the plain default answers: no queued replies, delay, drip,
    // close, reset or silence, and accepting.
    void resetScript();

    // Appends every received byte to this file as it arrives ("" stops).
    void setLogFile(const QString &path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
