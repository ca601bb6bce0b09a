#include "failureof.h"
#include "fakeserver.h"
#include "sessionend.h"
#include "silentnameserver.h"
#include "socketerror.h"
#include "tcpclient.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

// The session's end during a host-name look-up that the name server never
// answers: the connect must not wait for the resolver. The session stays
// ended once it has, so these run in this order, in a process of their own.
class TestLookUpSessionEnd final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString whyNot = nameServer.start(FakeServer::testAddress());
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private name service: ") + whyNot));
        QVERIFY(SessionEnd::install() >= 0);
    }

    void signalEndsAWaitingLookUp()
    {
        TcpClient client;
        client.setHost(QString::fromLatin1(SilentNameServer::unknownName()));
        client.setPort(2266);
        bool connectedFired = false;
        client.onConnected = [&] { connectedFired = true; };

        // The signal comes once the look-up has asked the name server, which
        // would then keep it waiting for a minute.
        QElapsedTimer sinceSignal;
        std::atomic<bool> asked{false};
        std::thread session([&] {
            asked = nameServer.waitForQuery(60000);
            sinceSignal.start();
            ::kill(::getpid(), SIGTERM);
        });
        const QString message = failureOf([&] { client.connect(100); });
        session.join();
        const qint64 elapsed = sinceSignal.elapsed();
        QVERIFY(asked);
        QCOMPARE(message, SocketError::message(SocketError::HostNotFound));
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        QVERIFY(!client.connected());
        QVERIFY(!connectedFired);
    }

    // After the end no look-up starts at all.
    void nothingIsLookedUpAfterTheEnd()
    {
        QVERIFY(SessionEnd::ended());
        TcpClient client;
        client.setHost(QString::fromLatin1(SilentNameServer::unknownName()));
        client.setPort(2266);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failureOf([&] { client.connect(100); }), SocketError::message(SocketError::HostNotFound));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!client.connected());
    }

private:
    SilentNameServer nameServer;
};

QTEST_GUILESS_MAIN(TestLookUpSessionEnd)
#include "tst_lookupsessionend.moc"
