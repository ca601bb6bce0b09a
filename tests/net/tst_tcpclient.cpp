/*
 * Drives TcpClient against a FakeServer on the test address through whole request and reply
 * exchanges, the bounds on reading and sending, and the rules for connecting and disconnecting.
 * init resets the server's script, received bytes and player state, and builds a fresh client with
 * a 3000 ms read timeout. cleanup destroys the client and waits until the server holds no
 * connection. Client handlers append to events and record whether the connection was up when they
 * ran. failureOf turns whatever a call raised into a type name, message and code to compare.
 */
#include "exception.h"
#include "fakeserver.h"
#include "processcounts.h"
#include "replyexamples.h"
#include "tcpclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Runs f and tells what it raised: the exception's type name and message.
struct Failure
{
    QString type;
    QString message;
    // Only ESocketError fills this; it stays 0 for every other outcome.
    int code = 0;
};

// The handlers are tried in this order, so each of the two socket exception types is reported
// under its own name before the general Exception handler. A call that raises nothing gives an
// empty Failure, and the loop in serverThatStopsReadingBoundsTheSend stops on that.
Failure failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ESocketError &e) {
        return {QStringLiteral("ESocketError"), e.message(), e.code()};
    } catch (const EConnectionError &e) {
        return {QStringLiteral("EConnectionError"), e.message()};
    } catch (const Exception &e) {
        return {QStringLiteral("Exception"), e.message()};
    }
    return {};
}

} // namespace

class TestTcpClient final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // the line exchange
    void requestLineIsTextAndCrLf_data();
    void requestLineIsTextAndCrLf();
    void replyExamplesOverTheWire_data();
    void replyExamplesOverTheWire();
    void lineLengthLimitHoldsForTheConnection_data();
    void lineLengthLimitHoldsForTheConnection();
    void serverClosingDuringReplyFiresEventThenFails();
    void serverCloseIsNoticedAtTheNextRequest();
    void resetBySeverKeepsSocketUntilSendFails_data();
    void resetBySeverKeepsSocketUntilSendFails();
    void writeWhileDownFails();

    // the bound on the reply wait
    void silentServerTimesOutAndDisconnects();
    void lateReplyNeverAnswersALaterRequest();
    void boundCountsAgainFromEachChunk();
    void endlessReplyIsCutOff();
    void serverThatStopsReadingBoundsTheSend();

    // connect and disconnect
    void connectToDottedAddressTakesTheWholeTimeout();
    void localhostNeedsNoLookUp_data();
    void localhostNeedsNoLookUp();
    void connectFailures_data();
    void connectFailures();
    void connectTimesOutAndReallyStops();
    void secondConnectIsRefused();
    void noSocketLeftGivesItsMessage();
    void connectedHandlerRunsInsideConnectWithConnectionUp();
    void connectedHandlerFailureClosesWithoutEvent();
    void disconnectAlwaysFiresAndNeverFails();
    void destructionClosesWithoutEvent();
    void newConnectionStartsWithEmptyBuffer();
    void codeTextOutlivesConnections();

private:
    void makeClient();
    void connectClient();

    FakeServer server;
    // Held by pointer, so tests can destroy the client at a chosen point and init can build a new
    // one.
    std::unique_ptr<TcpClient> client;
    QStringList events;
};

void TestTcpClient::initTestCase()
{
    QVERIFY2(server.listen(), qPrintable(FakeServer::testAddress()));
}

void TestTcpClient::init()
{
    // Clears the previous test's queued replies, drips, delays and silence, so none of them
    // reaches the next test.
    server.resetScript();
    server.clearReceived();
    // This state is what the queries answer with; the volume query reads back as 77 throughout
    // these tests.
    server.setPlayerState(false, true, 77);
    events.clear();
    makeClient();
}

void TestTcpClient::cleanup()
{
    // The client is destroyed first so that its socket closes before the server is asked to reach
    // zero open connections.
    client.reset();
    // Every test leaves the server without connections for the next one.
    QVERIFY(server.waitForOpenConnections(0));
}

void TestTcpClient::makeClient()
{
    client = std::make_unique<TcpClient>();
    client->setHost(server.address());
    client->setPort(server.port());
    client->setReadTimeout(3000);
    // Each handler records whether connected() was true when it ran, so a test that expects
    // "connected" also proves the connection was already up at that point.
    client->onConnected = [this] { events << (client->connected() ? "connected" : "connected while down"); };
    client->onDisconnected = [this] { events << (client->connected() ? "disconnected while up" : "disconnected"); };
}

void TestTcpClient::connectClient()
{
    client->connect(100);
    QVERIFY(client->connected());
    // The connect event is cleared here, so each test compares only the events that its own steps
    // cause.
    events.clear();
}

void TestTcpClient::requestLineIsTextAndCrLf_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("wire");
    // The wire form is spelled in hex, which makes the comparison cover every byte sent, including
    // the line end.
    QTest::newRow("command 40045") << QByteArray("Command=40045")
                                   << QByteArray::fromHex("436F6D6D616E643D34303034350D0A");
    QTest::newRow("volume query") << QByteArray("CommandUser=-666,122")
                                  << QByteArray::fromHex("436F6D6D616E64557365723D2D3636362C3132320D0A");
}

void TestTcpClient::requestLineIsTextAndCrLf()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, wire);
    connectClient();
    client->sendCmd(text);
    QCOMPARE(server.received(), wire);
    // The server must also see exactly one request, with the same text.
    QCOMPARE(server.requests(), QList<QByteArray>{text});
}

void TestTcpClient::replyExamplesOverTheWire_data()
{
    addReplyExampleRows();
}

void TestTcpClient::replyExamplesOverTheWire()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, next);
    // Once in one piece, once a byte per write, each on a new connection
    // (a line shifted to the next request stays shifted until then).
    for (int drip : {0, 1}) {
        // On the first pass the client is still down; disconnecting anyway is allowed, and its
        // event is cleared by connectClient.
        client->disconnect();
        connectClient();
        server.setDrip(drip, 0);
        server.queueReply(raw);
        server.queueReply("next\r\n");
        client->sendCmd("Command=40045");
        QCOMPARE(client->textCode(), code);
        client->sendCmd("Command=40045");
        QCOMPARE(client->textCode(), next);
    }
}

void TestTcpClient::lineLengthLimitHoldsForTheConnection_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("fits");
    const QByteArray max(16384, 'x');
    QTest::newRow("16384 before LF") << max + "\n" << true;
    QTest::newRow("16384 and CR LF") << max + "\r\n" << false;
    QTest::newRow("16385 before LF") << max + "x\n" << false;
}

void TestTcpClient::lineLengthLimitHoldsForTheConnection()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, fits);
    connectClient();
    // A good reply first sets the code to 77, so the checks below can show that a failed reply
    // leaves it unchanged.
    client->sendCmd("CommandUser=-666,122");
    QCOMPARE(client->textCode(), QByteArray("77"));

    server.queueReply(raw);
    const Failure first = failureOf([&] { client->sendCmd("Command=40045"); });
    if (fits) {
        QCOMPARE(first.message, QString());
        QCOMPARE(client->textCode(), QByteArray("xxxx"));
        return;
    }
    // An over-long line fails the request but keeps the connection and the previous code, and
    // fires no event.
    QCOMPARE(first.message, QStringLiteral("Max line length exceeded."));
    QCOMPARE(client->textCode(), QByteArray("77"));
    QVERIFY(client->connected());
    QVERIFY(events.isEmpty());

    // The next request still goes out, and its reply fails the same way.
    const Failure second = failureOf([&] { client->sendCmd("CommandUser=0,250"); });
    QCOMPARE(second.message, QStringLiteral("Max line length exceeded."));
    // The third request is the one sent after the failure. Seeing it on the server shows the send
    // still happened, even though its reply read fails on the kept line.
    QVERIFY(server.waitForRequests(3));
    QCOMPARE(server.requests().last(), QByteArray("CommandUser=0,250"));
    QCOMPARE(client->textCode(), QByteArray("77"));
    QVERIFY(client->connected());
}

void TestTcpClient::serverClosingDuringReplyFiresEventThenFails()
{
    connectClient();
    client->sendCmd("CommandUser=-666,122");
    // The server closes during a continued reply whose last line has no line end, so the reader
    // runs out of bytes while the reply is still open.
    server.queueReplyThenClose("250-a\r\n250-b");
    const Failure f = failureOf([&] {
        // Records when the exception leaves sendCmd, so the order of events shows that the
        // disconnect event fired first.
        try {
            client->sendCmd("Command=40045");
        } catch (...) {
            events << QStringLiteral("failed");
            throw;
        }
    });
    QCOMPARE(f.type, QStringLiteral("EConnectionError"));
    QCOMPARE(f.message, QStringLiteral("Connection Closed Gracefully."));
    QCOMPARE(events, (QStringList{QStringLiteral("disconnected"), QStringLiteral("failed")}));
    QVERIFY(!client->connected());
    // A reply that fails part way never replaces the earlier code.
    QCOMPARE(client->textCode(), QByteArray("77"));
}

void TestTcpClient::serverCloseIsNoticedAtTheNextRequest()
{
    connectClient();
    server.queueReplyThenClose("5\r\n");
    client->sendCmd("Command=40047");
    QCOMPARE(client->textCode(), QByteArray("5"));
    QVERIFY(server.waitForOpenConnections(0));
    // After the server closes, the connection still reads as up, because the client notices the
    // close only when it next reads.
    QVERIFY(client->connected()); // nothing is read between requests

    const Failure f = failureOf([&] { client->sendCmd("Command=40045"); });
    QCOMPARE(f.message, QStringLiteral("Connection Closed Gracefully."));
    QCOMPARE(events, QStringList{QStringLiteral("disconnected")});
    QVERIFY(!client->connected());
    QCOMPARE(client->textCode(), QByteArray("5"));
}

void TestTcpClient::resetBySeverKeepsSocketUntilSendFails_data()
{
    QTest::addColumn<QByteArray>("partial"); // sent before the reset
    QTest::newRow("before any byte") << QByteArray();
    QTest::newRow("mid-line") << QByteArray("25");
}

void TestTcpClient::resetBySeverKeepsSocketUntilSendFails()
{
    QFETCH(QByteArray, partial);
    connectClient();
    client->sendCmd("CommandUser=-666,122");
    // With no partial data the server resets right after the next request; otherwise it first
    // writes the partial bytes and then resets.
    if (partial.isEmpty())
        server.resetAfterRequests(1);
    else
        server.queueReplyThenReset(partial);

    const Failure onRead = failureOf([&] { client->sendCmd("Command=40045"); });
    QCOMPARE(onRead.type, QStringLiteral("ESocketError"));
    QCOMPARE(onRead.message, QStringLiteral("Socket Error # 10054\r\nConnection reset by peer."));
    // A reset seen while reading raises the error but keeps the socket and fires no event; only
    // the send in the next request closes it.
    QVERIFY(client->connected()); // a receive error keeps the socket
    QVERIFY(events.isEmpty());

    // The next request cannot be sent: that closes the socket, quietly.
    const Failure onSend = failureOf([&] { client->sendCmd("Command=40046"); });
    QCOMPARE(onSend.type, QStringLiteral("ESocketError"));
    // Which of the two numbers the failed send reports depends on how the system reports the reset
    // at that point.
    QVERIFY2(onSend.code == 10058 || onSend.code == 10054, qPrintable(onSend.message));
    QVERIFY(!client->connected());
    QVERIFY(events.isEmpty());
    QCOMPARE(client->textCode(), QByteArray("77"));
}

void TestTcpClient::writeWhileDownFails()
{
    // The client was never connected; the checks below show the failing send opens no connection
    // and writes nothing.
    const int connections = server.connectionCount();
    const Failure f = failureOf([&] { client->sendCmd("Command=40045"); });
    QCOMPARE(f.type, QStringLiteral("EConnectionError"));
    QCOMPARE(f.message, QStringLiteral("Not Connected"));
    QCOMPARE(server.connectionCount(), connections);
    QVERIFY(server.received().isEmpty());
    QVERIFY(events.isEmpty());
}

void TestTcpClient::silentServerTimesOutAndDisconnects()
{
    client->setReadTimeout(300);
    connectClient();
    server.setSilent(true);
    QElapsedTimer timer;
    timer.start();
    const Failure f = failureOf([&] { client->sendCmd("Command=40045"); });
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(f.type, QStringLiteral("EConnectionError"));
    QCOMPARE(f.message, QStringLiteral("Read timed out."));
    // At least the 300 ms bound must pass before the timeout; the upper end only allows for a slow
    // machine.
    QVERIFY2(elapsed >= 290 && elapsed < 2000, qPrintable(QString::number(elapsed)));
    QVERIFY(!client->connected());
    QCOMPARE(events, QStringList{QStringLiteral("disconnected")});
    QVERIFY(server.waitForOpenConnections(0));
}

void TestTcpClient::lateReplyNeverAnswersALaterRequest()
{
    client->setReadTimeout(200);
    connectClient();
    server.setReplyDelay(500);
    server.queueReply("late\r\n");
    QCOMPARE(failureOf([&] { client->sendCmd("Command=40045"); }).message, QStringLiteral("Read timed out."));
    // The late reply is written or dropped with its connection before the
    // later requests go out.
    QVERIFY(server.waitForHeldReplies(0));

    server.setReplyDelay(0);
    client->connect(100);
    client->sendCmd("CommandUser=-666,122");
    QCOMPARE(client->textCode(), QByteArray("77"));
    client->sendCmd("CommandUser=0,250");
    // Each request must get its own reply; a late reply left in the stream would shift this answer
    // by one.
    QCOMPARE(client->textCode(), QByteArray("1"));
}

void TestTcpClient::boundCountsAgainFromEachChunk()
{
    client->setReadTimeout(300);
    connectClient();
    // The read bound restarts with each chunk that arrives, so four gaps shorter than 300 ms pass
    // even though the whole reply takes longer than 300 ms.
    server.setDrip(1, 150); // 4 bytes over 450 ms, no gap reaches 300 ms
    server.queueReply("42\r\n");
    client->sendCmd("Command=40045");
    QCOMPARE(client->textCode(), QByteArray("42"));
    QVERIFY(client->connected());
}

void TestTcpClient::endlessReplyIsCutOff()
{
    client->setReadTimeout(300);
    // Every chunk arrives within the 300 ms read bound, so only the 400 ms limit on the whole
    // reply can end it.
    client->setReplyTimeLimit(400);
    connectClient();
    QByteArray endless;
    for (int i = 0; i < 1000; ++i)
        endless += "250-more\r\n";
    // Ten bytes every 20 ms would take about 20 s for the 10000 bytes, far beyond the 2000 ms that
    // the check allows.
    server.setDrip(10, 20);
    server.queueReply(endless);
    QElapsedTimer timer;
    timer.start();
    const Failure f = failureOf([&] { client->sendCmd("Command=40045"); });
    QCOMPARE(f.message, QStringLiteral("Read timed out."));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!client->connected());
    QCOMPARE(events, QStringList{QStringLiteral("disconnected")});
}

void TestTcpClient::serverThatStopsReadingBoundsTheSend()
{
    // A server that answered many requests ahead and reads nothing: requests
    // pile up in the buffers until one cannot be sent whole. That one starts
    // with the buffers full; its first send takes what still fits and then
    // waits for room that never comes. The listener never accepts: the test
    // takes the connection from its queue itself.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    // A small receive buffer set on the listener applies to the connection it accepts, so the
    // buffers fill after fewer requests.
    const int small = 4096;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, qPrintable(FakeServer::testAddress()), &address.sin_addr);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 1) == 0);
    // The address was bound with port 0, so the system picked the port; getsockname reads it back.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);

    const int bound = 1000;
    client->setPort(ntohs(address.sin_port));
    client->setReadTimeout(bound);
    connectClient();
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    QVERIFY(peer >= 0);
    // Far more requests than the buffers hold (a few MiB on Linux), each
    // answered ahead.
    const int most = 2000;
    // Every request already has its "1" reply waiting, so each sendCmd returns as soon as its
    // request is sent. Only a send that cannot complete can hold a request up.
    const QByteArray answers = QByteArray("1\r\n").repeated(most);
    const QByteArray request(4096, 'x');
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE; a short send fails the test below
    // instead of the loop running with missing answers.
    const bool answered = ::send(peer, answers.constData(), size_t(answers.size()), MSG_NOSIGNAL) == answers.size();

    Failure f;
    qint64 elapsed = 0;
    int sent = 0;
    while (answered && f.type.isEmpty() && sent < most) {
        QElapsedTimer timer;
        timer.start();
        f = failureOf([&] { client->sendCmd(request); });
        elapsed = timer.elapsed();
        ++sent;
    }
    ::close(peer);
    QVERIFY(answered);
    // Requests went out whole before the one under test.
    QVERIFY2(sent > 1 && sent < most, qPrintable(QString::number(sent)));
    QCOMPARE(f.type, QStringLiteral("ESocketError"));
    QCOMPARE(f.message, QStringLiteral("Socket Error # 10060\r\nConnection timed out."));
    // What its first send took is no progress: a doubled bound fails here.
    QVERIFY2(elapsed >= bound - 10 && elapsed < bound * 18 / 10, qPrintable(QString::number(elapsed)));
    // Part of a line went out: the connection cannot carry another request.
    QVERIFY(!client->connected());
    QCOMPARE(events, QStringList{QStringLiteral("disconnected")});
}

void TestTcpClient::connectToDottedAddressTakesTheWholeTimeout()
{
    const int before = server.connectionCount();
    QElapsedTimer timer;
    timer.start();
    client->connect(100);
    // A connect to a dotted address is expected to take at least its full 100 ms timeout, even
    // though the server accepts at once.
    QVERIFY(timer.elapsed() >= 100);
    QVERIFY(client->connected());
    QCOMPARE(events, QStringList{QStringLiteral("connected")});
    QVERIFY(server.waitForConnections(before + 1));
    client->sendCmd("CommandUser=0,251");
    QCOMPARE(client->textCode(), QByteArray("0"));
}

void TestTcpClient::localhostNeedsNoLookUp_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("localhost") << QStringLiteral("localhost");
    QTest::newRow("LocalHost") << QStringLiteral("LocalHost");
    QTest::newRow("LOCALHOST") << QStringLiteral("LOCALHOST");
}

void TestTcpClient::localhostNeedsNoLookUp()
{
    QFETCH(QString, host);
    // 127.0.0.1 is shared with other test programs: take a free port there.
    FakeServer local;
    QVERIFY(local.listen(QStringLiteral("127.0.0.1"), 0));
    client->setHost(host);
    client->setPort(local.port());
    client->connect(100);
    QVERIFY(local.waitForConnections(1));
    client->sendCmd("CommandUser=-666,122");
    // The request reaching this server shows the name led to 127.0.0.1.
    QCOMPARE(local.requests(), QList<QByteArray>{"CommandUser=-666,122"});
    client->disconnect();
}

void TestTcpClient::connectFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("message");

    const QString self = FakeServer::testAddress();
    const QString notFound = QStringLiteral("Socket Error # 11001\r\nHost not found.");
    const QString refused = QStringLiteral("Socket Error # 10061\r\nConnection refused.");
    // The .invalid domain never resolves, and an empty host must fail the same way as an unknown
    // name.
    QTest::newRow("unknown host") << QStringLiteral("no-such-host.invalid") << 2266 << notFound;
    QTest::newRow("empty host") << QString() << 2266 << notFound;
    QTest::newRow("nobody listening") << self << 2267 << refused;
    // Port 0 and a port with no listener are both refused, but 65536 is rejected as an invalid
    // argument.
    QTest::newRow("port 0") << self << 0 << refused;
    QTest::newRow("port out of range") << self << 65536 << QStringLiteral("Socket Error # 10022\r\nInvalid argument.");
}

void TestTcpClient::connectFailures()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, message);
    // The descriptor count is taken before the connect and compared after, so a failed connect
    // that left a socket open would fail the test.
    const int fds = openFds();
    client->setHost(host);
    client->setPort(port);
    const Failure f = failureOf([&] { client->connect(100); });
    QCOMPARE(f.type, QStringLiteral("ESocketError"));
    QCOMPARE(f.message, message);
    QVERIFY(!client->connected());
    QVERIFY(events.isEmpty());
    QCOMPARE(openFds(), fds);
    // A failed connect keeps the host and port exactly as they were set.
    QCOMPARE(client->host(), host);
    QCOMPARE(client->port(), port);
}

void TestTcpClient::connectTimesOutAndReallyStops()
{
    server.setAccepting(false);
    const int fds = openFds();
    const int threads = threadCount();
    const int before = server.connectionCount();
    // The server's own connects that keep its queue full.
    const int underWay = connectsUnderWay(server.address(), server.port());
    QVERIFY(underWay > 0);

    QElapsedTimer timer;
    timer.start();
    const Failure f = failureOf([&] { client->connect(100); });
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(f.type, QStringLiteral("EConnectionError"));
    QCOMPARE(f.message, QStringLiteral("Connect timed out."));
    QVERIFY2(elapsed >= 100 && elapsed < 1000, qPrintable(QString::number(elapsed)));
    QVERIFY(!client->connected());
    QVERIFY(events.isEmpty());
    // The worker is gone and its socket closed, and with the socket its
    // connect: no late SYN can reach the server once it accepts again.
    QTRY_COMPARE(threadCount(), threads);
    QCOMPARE(openFds(), fds);
    QCOMPARE(connectsUnderWay(server.address(), server.port()), underWay);

    server.setAccepting(true);
    client->connect(100);
    QVERIFY(server.waitForConnections(before + 1));
    client->sendCmd("CommandUser=-666,122");
    QCOMPARE(client->textCode(), QByteArray("77"));
    // Exactly one connection is added, so no earlier attempt got through late.
    QCOMPARE(server.connectionCount(), before + 1);
}

void TestTcpClient::secondConnectIsRefused()
{
    connectClient();
    const int connections = server.connectionCount();
    const Failure f = failureOf([&] { client->connect(100); });
    // The second connect fails with "Already connected." and leaves the first connection in place,
    // sending nothing and firing no event.
    QCOMPARE(f.message, QStringLiteral("Already connected."));
    QVERIFY(client->connected());
    QVERIFY(events.isEmpty());
    client->sendCmd("CommandUser=-666,122"); // the first connection still works
    QCOMPARE(client->textCode(), QByteArray("77"));
    QCOMPARE(server.connectionCount(), connections);
}

void TestTcpClient::noSocketLeftGivesItsMessage()
{
    // Lower the descriptor limit to the lowest free number, so the next
    // socket cannot be had.
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest number the system would hand out next; with the limit set to it, the next
    // descriptor cannot be opened.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const Failure f = failureOf([&] { client->connect(100); });
    // The old limit is restored before any check, because a failing QCOMPARE returns early and
    // would otherwise leave the limit low for the tests that follow.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    QCOMPARE(f.message, QStringLiteral("Cannot allocate socket."));
    QVERIFY(!client->connected());
    QVERIFY(events.isEmpty());
}

void TestTcpClient::connectedHandlerRunsInsideConnectWithConnectionUp()
{
    QByteArray seen;
    client->onConnected = [&] {
        // Sending from the handler works because the connection is already up when the handler
        // runs inside connect.
        client->sendCmd("CommandUser=0,250");
        seen = client->textCode();
    };
    client->connect(100);
    QCOMPARE(seen, QByteArray("1"));
    QVERIFY(client->connected());
}

void TestTcpClient::connectedHandlerFailureClosesWithoutEvent()
{
    // A handler that throws makes connect fail with the handler's own exception, close the
    // connection and fire no disconnect event.
    client->onConnected = [] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); };
    const Failure f = failureOf([&] { client->connect(100); });
    QCOMPARE(f.type, QStringLiteral("Exception"));
    QCOMPARE(f.message, QStringLiteral("'x' is not a valid integer value"));
    QVERIFY(!client->connected());
    QVERIFY(events.isEmpty());
    QVERIFY(server.waitForOpenConnections(0));
}

void TestTcpClient::disconnectAlwaysFiresAndNeverFails()
{
    // Disconnecting a client that is already down still fires the event and raises nothing.
    client->disconnect();
    QCOMPARE(events, QStringList{QStringLiteral("disconnected")});

    connectClient();
    client->disconnect();
    QCOMPARE(events, QStringList{QStringLiteral("disconnected")});
    QVERIFY(!client->connected());
    QVERIFY(server.waitForOpenConnections(0));
    QVERIFY(server.received().isEmpty()); // a disconnect sends nothing
}

void TestTcpClient::destructionClosesWithoutEvent()
{
    connectClient();
    QVERIFY(server.waitForOpenConnections(1));
    // Destroying the client closes its connection without calling onDisconnected.
    client.reset();
    QVERIFY(events.isEmpty());
    QVERIFY(server.waitForOpenConnections(0));
}

void TestTcpClient::newConnectionStartsWithEmptyBuffer()
{
    connectClient();
    // Only the first reply is read; the stale line must be dropped with the connection, not read
    // on the next one.
    server.queueReply("1\r\nstale\r\n");
    client->sendCmd("Command=40045");
    client->disconnect();
    client->connect(100);
    client->sendCmd("CommandUser=-666,122");
    QCOMPARE(client->textCode(), QByteArray("77"));
}

void TestTcpClient::codeTextOutlivesConnections()
{
    // Before any reply the code is empty. Disconnecting and connecting again keep the last code
    // until a new reply replaces it.
    QCOMPARE(client->textCode(), QByteArray());
    connectClient();
    client->sendCmd("CommandUser=-666,122");
    client->disconnect();
    QCOMPARE(client->textCode(), QByteArray("77"));
    client->connect(100);
    QCOMPARE(client->textCode(), QByteArray("77"));
}

QTEST_GUILESS_MAIN(TestTcpClient)
#include "tst_tcpclient.moc"
