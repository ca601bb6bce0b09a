// The fault table: each row makes the fake server (or the network) misbehave
// in one way, then clicks as a user would. Every row ends with the program's
// message for that failure in the error box (or none), the Connect button
// telling the truth, no descriptor or thread left over, and the next click
// working once the user has reconnected.

#include "formfixture.h"

#include "glowbutton.h"
#include "jogwheel.h"
#include "playerprotocol.h"
#include "processcounts.h"
#include "smoothbutton.h"
#include "tcpclient.h"
#include "toolbarpager.h"

#include <QDir>
#include <QLineEdit>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

enum class Fault {
    CloseMidLine,
    ResetMidLine,
    DripByteByByte,
    Silence,
    MebibyteWithoutLf,
    BinaryGarbage,
    MillionBlankLines,
    EndlessReply,
    NeverAccepts,
    Refuses,
    UnknownHost,
    PortZero,
};

// What the user does once the fault is armed: click Play on a live
// connection, reconnect (so the player state is read again), or connect from
// down.
enum class Trigger { Play, Refresh, Connect };

void clickPlay(TfVeltrano &form)
{
    form.AdvToolBarPager1->setActivePage(form.Controls);
    QTest::mouseClick(form.AdvSmoothButton2, Qt::LeftButton);
}

void arm(ConnectedForm &f, Fault fault)
{
    FakeServer &server = f.server;
    TcpClient &client = *f.form->IdTCPClient;
    switch (fault) {
    case Fault::CloseMidLine:
        server.queueReplyThenClose("25");
        break;
    case Fault::ResetMidLine:
        server.queueReplyThenReset("25");
        break;
    case Fault::DripByteByByte:
        server.setDrip(1, 1); // a millisecond apart: one byte per receive
        break;
    case Fault::Silence:
        client.setReadTimeout(300);
        server.setSilent(true);
        break;
    case Fault::MebibyteWithoutLf:
        server.queueReply(QByteArray(1 << 20, 'x'));
        break;
    case Fault::BinaryGarbage:
        // Garbage with NUL bytes as the volume: its code text is the four
        // bytes FF 'A' NUL 'B', which the message must carry whole.
        server.queueReply("0\r\n");
        server.queueReply("1\r\n");
        server.queueReply(QByteArray("\x01\xff" "A\0B\x80\x00\xfe\r\n", 10));
        break;
    case Fault::MillionBlankLines: {
        QByteArray blanks;
        blanks.reserve(2000000 + 3);
        for (int i = 0; i < 1000000; ++i)
            blanks += "\r\n";
        server.queueReply(blanks + "1\r\n"); // the repeat query, although the player says off
        break;
    }
    case Fault::EndlessReply: {
        client.setReadTimeout(300);
        client.setReplyTimeLimit(500);
        QByteArray endless;
        for (int i = 0; i < 2000; ++i)
            endless += "250-more\r\n";
        server.setDrip(10, 20); // far longer than the limit, never a gap of 300 ms
        server.queueReply(endless);
        break;
    }
    case Fault::NeverAccepts:
        server.setAccepting(false);
        break;
    case Fault::Refuses:
        server.close();
        break;
    case Fault::UnknownHost:
        f.form->leHost->setText(QStringLiteral("no-such-host.invalid"));
        break;
    case Fault::PortZero:
        client.setPort(0);
        break;
    }
}

void disarm(ConnectedForm &f)
{
    f.server.resetScript();
    if (!f.server.isListening())
        QVERIFY(f.server.listen());
    f.form->leHost->setText(FakeServer::testAddress());
    f.form->IdTCPClient->setPort(2266);
    f.form->IdTCPClient->setReadTimeout(5000);
    f.form->IdTCPClient->setReplyTimeLimit(30000);
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Trigger)

class TestFaults final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { removeSettings(); }

    void faultTable_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("repeat"); // read by a refresh row

        const QString closed = QStringLiteral("Connection Closed Gracefully.");
        const QString timedOut = QStringLiteral("Read timed out.");
        const QString refused = QStringLiteral("Socket Error # 10061\nConnection refused.");
        const QString garbage = QStringLiteral("'") + QChar(0xFF) + QLatin1Char('A') + QChar(0) + QLatin1Char('B')
                                + QStringLiteral("' is not a valid integer value.");
        const QString up = QStringLiteral("Disconnect");
        const QString down = QStringLiteral("Connect");

        QTest::newRow("closes mid-line") << Fault::CloseMidLine << Trigger::Play << QStringList{closed} << down
                                         << false << false;
        QTest::newRow("resets mid-line") << Fault::ResetMidLine << Trigger::Play
                                         << QStringList{QStringLiteral("Socket Error # 10054\nConnection reset by peer.")}
                                         << up << true << false;
        QTest::newRow("drips byte by byte") << Fault::DripByteByByte << Trigger::Refresh << QStringList() << up << true
                                            << false;
        QTest::newRow("says nothing") << Fault::Silence << Trigger::Play << QStringList{timedOut} << down << false
                                      << false;
        QTest::newRow("1 MiB without LF") << Fault::MebibyteWithoutLf << Trigger::Play
                                          << QStringList{QStringLiteral("Max line length exceeded.")} << up << true
                                          << false;
        // The failed refresh closes the socket quietly: the caption stays.
        QTest::newRow("binary garbage and NUL") << Fault::BinaryGarbage << Trigger::Refresh << QStringList{garbage}
                                                << up << false << false;
        QTest::newRow("million blank lines") << Fault::MillionBlankLines << Trigger::Refresh << QStringList() << up
                                             << true << true;
        QTest::newRow("continued reply never ends") << Fault::EndlessReply << Trigger::Play << QStringList{timedOut}
                                                    << down << false << false;
        QTest::newRow("never accepts") << Fault::NeverAccepts << Trigger::Connect
                                       << QStringList{QStringLiteral("Connect timed out.")} << down << false << false;
        QTest::newRow("refuses") << Fault::Refuses << Trigger::Connect << QStringList{refused} << down << false << false;
        QTest::newRow("unknown host") << Fault::UnknownHost << Trigger::Connect
                                      << QStringList{QStringLiteral("Socket Error # 11001\nHost not found.")} << down
                                      << false << false;
        QTest::newRow("port 0") << Fault::PortZero << Trigger::Connect << QStringList{refused} << down << false
                                << false;
    }

    void faultTable()
    {
        QFETCH(Fault, fault);
        QFETCH(Trigger, trigger);
        QFETCH(QStringList, messages);
        QFETCH(QString, caption);
        QFETCH(bool, up);
        QFETCH(bool, repeat);

        ConnectedForm f(true, false, 200);
        TfVeltrano &form = *f.form;
        QVERIFY(form.IdTCPClient->connected());
        QCOMPARE(f.errors.takeAll(), QStringList());
        QVERIFY(f.server.waitForOpenConnections(1));
        const int fds = openFds();
        const int threads = threadCount();

        // The player changes meanwhile: a refresh must show the new state.
        f.server.setPlayerState(false, true, 100);
        if (trigger != Trigger::Play) {
            clickConnect(form);
            QVERIFY(!form.IdTCPClient->connected());
        }
        arm(f, fault);
        if (trigger == Trigger::Play)
            clickPlay(form);
        else
            clickConnect(form);

        QCOMPARE(f.errors.takeAll(), messages);
        QCOMPARE(form.bConnect->caption(), caption);
        QCOMPARE(form.IdTCPClient->connected(), up);
        if (trigger == Trigger::Refresh) {
            QCOMPARE(form.bRepeat->down(), repeat);
            QVERIFY(form.bShuffle->down());
            if (messages.isEmpty())
                QCOMPARE(form.JogVolume->value(),
                         PlayerProtocol::volumeToWheelValue(100, form.JogVolume->width(), form.JogVolume->apperture()));
        }

        // The user reconnects (a live socket takes two clicks), then plays.
        disarm(f);
        if (form.IdTCPClient->connected())
            clickConnect(form);
        clickConnect(form);
        QCOMPARE(f.errors.takeAll(), QStringList());
        QCOMPARE(form.bConnect->caption(), QStringLiteral("Disconnect"));
        QVERIFY(form.IdTCPClient->connected());
        f.server.clearReceived();
        clickPlay(form);
        QCOMPARE(f.errors.takeAll(), QStringList());
        QVERIFY(f.server.waitForRequests(1));
        QCOMPARE(f.server.requests(), QList<QByteArray>{"Command=40045"});

        QVERIFY(f.server.waitForOpenConnections(1));
        QTRY_COMPARE(openFds(), fds);
        QTRY_COMPARE(threadCount(), threads);
    }

    // A settings file that cannot be written: the end of the run (Exit, then
    // the window destroyed) reports it for each of its two saves, and what
    // was there stays as it was.
    void settingsWriteFailures_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else: the file's place is taken by a folder
        QTest::newRow("disk full") << true;
        QTest::newRow("target is a folder") << false;
    }
    void settingsWriteFailures()
    {
        QFETCH(bool, fullDisk);
        const QString path = settingsPath();
        const auto cleanUp = qScopeGuard([&] { QDir(path).removeRecursively(); });
        ConnectedForm f;
        f.form->leHost->setText(QStringLiteral("typed.but.never.saved"));
        QByteArray before;
        if (fullDisk) {
            before = readSettings() + "[Other]\r\nkeep='1'\r\n";
            writeRawSettings(before);
        } else {
            removeSettings();
            QVERIFY(QDir().mkpath(path));
            QFile inside(path + QStringLiteral("/keep"));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        }

        // A file size limit stands in for a full disk: it holds for root too.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = 16;
        if (fullDisk)
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        f.form.reset();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        const QString shown = QStringLiteral("Unable to write to ") + path + QLatin1Char('.');
        QCOMPARE(f.errors.takeAll(), (QStringList{shown, shown}));
        if (fullDisk) {
            QCOMPARE(readSettings(), before);
        } else {
            QVERIFY(QFileInfo(path).isDir());
            QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("keep")});
        }
        // Nothing was left beside the settings file either.
        QCOMPARE(QDir(QCoreApplication::applicationDirPath()).entryList({QStringLiteral(".Veltrano.ini*")},
                                                                        QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
