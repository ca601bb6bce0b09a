#include "fakeserver.h"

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
        ini.write("[Other]\r\nkeep=me\r\n[TfVeltrano]\r\n"
                  "Line0='object fVeltrano: TfVeltrano'\r\nLine1='  Left = 120'\r\nLine2='  Top = 130'\r\n"
                  "Line3='  object AdvToolBarPager1: TAdvToolBarPager'\r\n"
                  "Line4='    object AdvToolBarPager12: TAdvPage'\r\n"
                  "Line5='      object AdvToolBar1: TAdvToolBar'\r\nLine6='        object leHost: TAdvEdit'\r\n"
                  "Line7='          Text = '" + host + "''\r\nLine8='        end'\r\nLine9='      end'\r\n"
                  "Line10='    end'\r\nLine11='  end'\r\nLine12='end'\r\n");
        ini.close();

        QProcess program;
        program.setWorkingDirectory(QDir::tempPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(server.waitForRequests(4, 10000));
        QCOMPARE(server.requests(),
                 QList<QByteArray>({"CommandUser=0,251", "CommandUser=0,250", "CommandUser=-666,122",
                                    "CommandUser=200,122"}));
        QCOMPARE(server.received().left(19), QByteArray("CommandUser=0,251\r\n"));

        // Ending the session closes the window, which writes the settings.
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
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
