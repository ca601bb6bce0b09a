#include "fakeserver.h"
#include "installedprogram.h"
#include "processcounts.h"
#include "settingsfile.h"
#include "unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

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

        const QByteArray host = FakeServer::testAddress().toLatin1();
        InstalledProgram installed;
        QVERIFY(installed.install(QStringLiteral("Veltrano"),
                                  "[Other]\r\nkeep=me\r\n" + settingsFileBytes(QString::fromLatin1(host), 120, 130)));

        QProcess program;
        program.setWorkingDirectory(QDir::tempPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(installed.exe, {});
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

        const QByteArray saved = installed.savedSettings();
        QVERIFY(saved.startsWith("[Other]\r\nkeep=me\r\n"));
        QVERIFY(saved.contains("Line1='  Left = 120'"));
        QVERIFY(saved.contains("Line7='          Text = '" + host + "''"));
    }

    // The desktop's taskbar shows the top-level window's title: it must be
    // the application title, which follows the executable's name.
    void windowTitleFollowsTheExecutablesName()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xvfb.isEmpty() || xwininfo.isEmpty())
            QSKIP("Xvfb and xwininfo (packages xvfb, x11-utils) are needed to read a window's title");

        // An X server of our own on a free display, which it names on its output.
        QProcess x;
        x.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(x.waitForStarted());
        while (!x.canReadLine() && x.waitForReadyRead(10000)) {
        }
        QVERIFY(x.canReadLine());
        const QString display = QLatin1Char(':') + QString::fromLatin1(x.readLine().trimmed());

        FakeServer server;
        QVERIFY(server.listen());
        InstalledProgram installed;
        QVERIFY(installed.install(QStringLiteral("ABC.DEF"), settingsFileBytes(FakeServer::testAddress(), 316, 124)));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" VELTRANO_LSAN_SUPPRESSIONS));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(installed.exe, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(server.waitForRequests(4, 60000));

        // The main window (450 x 137) carries the application title, "Abc".
        const auto mainWindowTitle = [&] {
            QProcess info;
            info.start(xwininfo, {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")});
            info.waitForFinished(10000);
            const QList<QByteArray> lines = info.readAllStandardOutput().split('\n');
            for (const QByteArray &line : lines) {
                const int quote = line.indexOf('"');
                if (quote >= 0 && line.contains(" 450x137+"))
                    return line.mid(quote + 1, line.indexOf('"', quote + 1) - quote - 1);
            }
            return QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(mainWindowTitle(), QByteArray("Abc"), 10000);

        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        x.terminate();
        QVERIFY(x.waitForFinished(10000));
    }

    // A server that answers one byte every four seconds holds the start-up
    // refresh for minutes; ending the session must not wait for it.
    void sessionEndDuringASlowStartUp()
    {
        FakeServer server;
        server.setDrip(1, 4000);
        QVERIFY(server.listen());

        const QByteArray host = FakeServer::testAddress().toLatin1();
        InstalledProgram installed;
        // Spaced as the program's own save never spaces it: the canonical
        // line afterwards shows that the save ran.
        QVERIFY(installed.install(QStringLiteral("Veltrano"),
                                  settingsFileBytes(QString::fromLatin1(host), 140, 150).replace("Left = ", "Left =   ")));

        QProcess program;
        program.setWorkingDirectory(QDir::tempPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(installed.exe, {});
        QVERIFY(program.waitForStarted());
        QVERIFY(server.waitForRequests(1, 60000));
        // Well into the wait for the first reply: blocked in its receive.
        const qint64 pid = program.processId();
        QTRY_VERIFY_WITH_TIMEOUT(waitsInReceive(pid, pid), 10000);

        QElapsedTimer timer;
        timer.start();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // Without the wake-up the reply alone could hold it for 30 seconds.
        QVERIFY(program.waitForFinished(20000));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(server.requests(), QList<QByteArray>{"CommandUser=0,251"});

        const QByteArray saved = installed.savedSettings();
        QVERIFY2(saved.contains("Line1='  Left = 140'\r\n"), saved.constData());
        QVERIFY(saved.contains("Line7='          Text = '" + host + "''\r\n"));
    }
    // The session ends while the settings file cannot be written: the program
    // still ends, says why on standard error and in its exit status, opens
    // no box that nobody would close, and leaves the file's bytes alone.
    // A UTF-16 file is never written, not even by root, and nothing is read
    // from it, so the start-up fails to connect and its box may be open when
    // the signal comes; a read-only file and folder stop an ordinary user
    // whose program did connect with the stored host.
    void sessionEndWithUnwritableSettings_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("UTF-16 file, SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("UTF-16 file, SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("UTF-16 file, SIGINT") << int(SIGINT) << false;
        QTest::newRow("read-only file and folder, SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("read-only file and folder, SIGHUP") << int(SIGHUP) << true;
    }
    void sessionEndWithUnwritableSettings()
    {
        QFETCH(int, signal);
        QFETCH(bool, readOnly);
        FakeServer server;
        QVERIFY(server.listen());
        const QByteArray settings = readOnly
                                        ? settingsFileBytes(FakeServer::testAddress(), 140, 150)
                                        : QByteArrayLiteral("\xFF\xFE[\0T\0f\0V\0e\0l\0t\0r\0a\0n\0o\0]\0\r\0\n\0");
        InstalledProgram installed;
        QVERIFY(installed.install(QStringLiteral("Veltrano"), settings));
        const QByteArray folder = QFile::encodeName(installed.dir.path());

        QProcess program;
        program.setWorkingDirectory(QDir::tempPath());
        QString command = installed.exe;
        QStringList args;
        QTemporaryDir home;
        if (readOnly) {
            QVERIFY(::chmod(QFile::encodeName(installed.iniPath).constData(), 0444) == 0);
            QVERIFY(::chmod(folder.constData(), 0555) == 0);
            if (runsAsRoot()) {
                // Root writes whatever the bits say: run it as nobody, in a
                // folder that stays root's.
                QVERIFY(home.isValid());
                QVERIFY(::chown(QFile::encodeName(home.path()).constData(), 65534, 65534) == 0);
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("HOME"), home.path());
                env.insert(QStringLiteral("TMPDIR"), home.path());
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                program.setProcessEnvironment(env);
                args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), QStringLiteral("--"), command};
                command = QStringLiteral("setpriv");
            }
        }
        const auto writableAgain = qScopeGuard([&] { ::chmod(folder.constData(), 0755); });
        program.start(command, args);
        QVERIFY(program.waitForStarted());
        const qint64 pid = program.processId();
        // The bounds only catch a hang: a loaded machine or a sanitizer build starts slowly.
        if (readOnly)
            QVERIFY(server.waitForRequests(4, 60000));
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(pid, signal), 60000);

        ::kill(static_cast<pid_t>(pid), signal);
        QVERIFY(program.waitForFinished(60000));
        const QByteArray errors = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 1, errors.constData());
        QVERIFY2(errors.contains("Veltrano: Unable to write to " + QFile::encodeName(installed.iniPath) + ".\n"),
                 errors.constData());
        QCOMPARE(installed.savedSettings(), settings);
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
