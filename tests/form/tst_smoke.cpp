#include "fakeserver.h"
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// Starts the real program as a user would: from a folder of its own, with its
// settings file beside it, against the fake command server.
class TestSmoke final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsConnectsAndSavesAtExit()
    {
        FakeServer server;
        server.setPlayerState(true, true, 200);
        QVERIFY(server.listen());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exe = dir.filePath(QStringLiteral("Veltrano"));
        QVERIFY(QFile::copy(QStringLiteral(VELTRANO_BINARY), exe));
        QFile ini(dir.filePath(QStringLiteral("Veltrano.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        const QByteArray host = FakeServer::testAddress().toLatin1();
        ini.write("[Other]\r\nkeep=me\r\n" + settingsFileBytes(QString::fromLatin1(host), 120, 130));
        ini.close();

        QProcess program;
        program.setWorkingDirectory(QDir::tempPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        // The bounds only catch a hang: a loaded machine or a sanitizer build starts slowly.
        QVERIFY(server.waitForRequests(4, 60000));
        QCOMPARE(server.requests(),
                 QList<QByteArray>({"CommandUser=0,251", "CommandUser=0,250", "CommandUser=-666,122",
                                    "CommandUser=200,122"}));
        QCOMPARE(server.received().left(19), QByteArray("CommandUser=0,251\r\n"));

        // Ending the session closes the window, which writes the settings.
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray saved = ini.readAll();
        QVERIFY(saved.startsWith("[Other]\r\nkeep=me\r\n"));
        QVERIFY(saved.contains("Line1='  Left = 120'"));
        QVERIFY(saved.contains("Line7='          Text = '" + host + "''"));
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
