#include "fakeserver.h"
#include "installedprogram.h"
#include "settingsfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A headless Wayland compositor of the test's own, with XWayland or without,
// in a runtime folder of its own (which the compositor wants private).
class Compositor final
{
public:
    Compositor() = default;
    Compositor(const Compositor &) = delete;
    Compositor &operator=(const Compositor &) = delete;
    ~Compositor()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
    }

    // Starts it and waits until clients can connect (and, with XWayland,
    // until it names the X display it offers). An empty string on success,
    // else what went wrong.
    QString start(bool xwayland)
    {
        if (!m_runtime.isValid())
            return QStringLiteral("no runtime folder");
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // XWayland puts its socket there; an X server usually has made the
        // folder already, a fresh machine may have none.
        const QString x11 = QStringLiteral("/tmp/.X11-unix");
        if (xwayland && !QFileInfo::exists(x11) && QDir().mkpath(x11))
            ::chmod("/tmp/.X11-unix", 01777);
        if (xwayland && !QFileInfo::exists(x11))
            return QStringLiteral("no /tmp/.X11-unix for XWayland");
        m_socket = QStringLiteral("veltrano-test-%1").arg(::getpid());
        const QString log = m_runtime.filePath(QStringLiteral("weston.log"));
        QStringList args{QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + m_socket,
                         QStringLiteral("--idle-time=0"), QStringLiteral("--log=") + log};
        if (xwayland)
            args << QStringLiteral("--xwayland");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("weston")), args);
        if (!m_process.waitForStarted(30000))
            return QStringLiteral("weston did not start");

        // A loaded machine may take long to bring it up; this only catches a hang.
        static const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning)
                return QStringLiteral("weston ended: ") + QString::fromLocal8Bit(readBytes(log));
            const bool up = QFileInfo::exists(m_runtime.filePath(m_socket));
            if (up && !xwayland)
                return {};
            const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(readBytes(log)));
            if (up && match.hasMatch()) {
                m_display = match.captured(1);
                return {};
            }
            QThread::msleep(50);
        }
        return QStringLiteral("weston did not come up: ") + QString::fromLocal8Bit(readBytes(log));
    }

    QString runtimeDir() const { return m_runtime.path(); }
    QString socket() const { return m_socket; }
    QString xDisplay() const { return m_display; }

private:
    QTemporaryDir m_runtime;
    QProcess m_process;
    QString m_socket;
    QString m_display;
};

} // namespace

// The real program in a Wayland session, as a user of a current desktop runs
// it: the platform left to the program, the compositor offering XWayland or not.
class TestWaylandSmoke final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedPositionSurvives_data()
    {
        QTest::addColumn<bool>("xwayland");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("XWayland offered") << true << QString();
        QTest::newRow("no XWayland") << false << QString();
        QTest::newRow("XWayland offered, Wayland chosen") << true << QStringLiteral("wayland");
    }
    void storedPositionSurvives()
    {
        QFETCH(bool, xwayland);
        QFETCH(QString, chosen);

        Compositor compositor;
        const QString failure = compositor.start(xwayland);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        FakeServer server;
        QVERIFY(server.listen());
        const QString host = FakeServer::testAddress();
        InstalledProgram installed;
        QVERIFY(installed.install(QStringLiteral("Veltrano"), settingsFileBytes(host, 140, 150)));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!chosen.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), chosen);
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), compositor.runtimeDir());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), compositor.socket());
        env.remove(QStringLiteral("DISPLAY"));
        if (xwayland)
            env.insert(QStringLiteral("DISPLAY"), compositor.xDisplay());
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" VELTRANO_LSAN_SUPPRESSIONS));

        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QDir::tempPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(installed.exe, {});
        QVERIFY(program.waitForStarted());
        // Up and connected: the start-up refresh has reached the server.
        QVERIFY(server.waitForRequests(4, 60000));

        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xwayland && chosen.isEmpty() && !xwininfo.isEmpty()) {
            // An X11 window, at its stored place.
            QByteArray tree;
            const auto placed = [&] {
                QProcess info;
                info.start(xwininfo, {QStringLiteral("-display"), compositor.xDisplay(), QStringLiteral("-root"),
                                      QStringLiteral("-tree")});
                info.waitForFinished(10000);
                tree = info.readAllStandardOutput() + info.readAllStandardError();
                // Its place on the screen, whatever frame the compositor's window manager puts around it.
                static const QRegularExpression stored(QStringLiteral(" 450x137[+-]\\d+[+-]\\d+ +\\+140\\+150\n"));
                return stored.match(QString::fromLocal8Bit(tree)).hasMatch();
            };
            QTRY_VERIFY2_WITH_TIMEOUT(placed(), tree.constData(), 20000);
        }

        // Ending the session closes the window, which writes the settings.
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QByteArray saved = installed.savedSettings();
        QCOMPARE(saved, settingsFileBytes(host, 140, 150));
    }
};

QTEST_GUILESS_MAIN(TestWaylandSmoke)
#include "tst_wayland_smoke.moc"
