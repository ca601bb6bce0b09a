#include "fakeserver.h"
#include "installedprogram.h"
#include "settingsfile.h"
#include "silentnameserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>

// The real program at start-up, its host a name that the only name server
// never answers: ending the session must not wait for the resolver.
class TestLookUpSmoke final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString whyNot = nameServer.start(FakeServer::testAddress());
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private name service: ") + whyNot));
    }

    void sessionEndDuringTheStartUpLookUp()
    {
        const QString host = QString::fromLatin1(SilentNameServer::unknownName());
        InstalledProgram installed;
        // Spaced as the program's own save never spaces it: the canonical
        // line afterwards shows that the save ran.
        QVERIFY(installed.install(QStringLiteral("Veltrano"),
                                  settingsFileBytes(host, 140, 150).replace("Left = ", "Left =   ")));

        QProcess program;
        program.setWorkingDirectory(QDir::tempPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(installed.exe, {});
        QVERIFY(program.waitForStarted());
        // The program is inside its look-up once the name server is asked;
        // the bound only catches a program that never asks.
        QTRY_VERIFY_WITH_TIMEOUT(nameServer.waitForQuery(10) || program.state() != QProcess::Running, 60000);
        QVERIFY2(nameServer.waitForQuery(0), "the program ended without asking the name server");

        QElapsedTimer timer;
        timer.start();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // Waiting for the resolver would take a minute.
        QVERIFY(program.waitForFinished(30000));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QByteArray saved = installed.savedSettings();
        QVERIFY2(saved.contains("Line1='  Left = 140'\r\n"), saved.constData());
        QVERIFY(saved.contains("Line7='          Text = '" + host.toLatin1() + "''\r\n"));
    }

private:
    SilentNameServer nameServer;
};

QTEST_GUILESS_MAIN(TestLookUpSmoke)
#include "tst_lookup_smoke.moc"
