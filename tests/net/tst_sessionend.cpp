#include "failureof.h"
#include "fakeserver.h"
#include "processcounts.h"
#include "sessionend.h"
#include "tcpclient.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

// The end of the session ends a request that waits for a slow server. Once
// the session has ended it stays ended, so these run in this order, in a
// process of their own.
class TestSessionEnd final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(SessionEnd::install() >= 0);
        QVERIFY(server.listen());
    }

    void signalEndsAWaitingRequest()
    {
        TcpClient client;
        QStringList events;
        connectTo(client, events);
        // A reply that would take far longer than the signal.
        server.setDrip(1, 4000);
        // The session ends once the request waits for its reply, not before;
        // the clock runs from the signal to the request's end.
        const qint64 waiting = ::gettid();
        std::atomic<bool> returned{false};
        bool signalled = false;
        Clock::time_point signalledAt;
        std::thread session([&] {
            while (!returned.load()) {
                if (waitsInReceive(::getpid(), waiting)) {
                    signalledAt = Clock::now();
                    signalled = true;
                    ::kill(::getpid(), SIGTERM);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const QString message = failureOf([&] { client.sendCmd("CommandUser=0,251"); });
        const Clock::time_point end = Clock::now();
        returned.store(true);
        session.join();
        QVERIFY2(signalled, "the request never waited");
        QCOMPARE(message, QStringLiteral("Read timed out."));
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - signalledAt).count();
        QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
        QVERIFY(SessionEnd::ended());
        QVERIFY(!client.connected());
        QCOMPARE(events, QStringList{QStringLiteral("disconnected")});
        QVERIFY(server.waitForOpenConnections(0));
    }

    void nothingWaitsAfterTheEnd()
    {
        server.resetScript();
        server.setSilent(true);
        TcpClient client;
        QStringList events;
        connectTo(client, events);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failureOf([&] { client.sendCmd("Command=40045"); }), QStringLiteral("Read timed out."));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!client.connected());
        QCOMPARE(events, QStringList{QStringLiteral("disconnected")});
    }

private:
    void connectTo(TcpClient &client, QStringList &events)
    {
        client.setHost(server.address());
        client.setPort(server.port());
        client.setReadTimeout(20000);
        client.onDisconnected = [&] { events << QStringLiteral("disconnected"); };
        client.connect(100);
        QVERIFY(client.connected());
    }


    FakeServer server;
};

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
