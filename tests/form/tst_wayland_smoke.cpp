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
                break;
            }
            QThread::msleep(50);
        }
        if (m_display.isEmpty())
            return QStringLiteral("weston did not come up: ") + QString::fromLocal8Bit(readBytes(log));

        // XWayland starts when its first client comes, and the compositor's
        // window manager on it a little later. In a desktop session it is in
        // charge before any program starts; so it is here.
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xwininfo.isEmpty())
            return QStringLiteral("xwininfo (package x11-utils) missing");
        while (!deadline.hasExpired()) {
            QProcess info;
            info.start(xwininfo, {QStringLiteral("-display"), m_display, QStringLiteral("-root"), QStringLiteral("-tree")});
            if (info.waitForFinished(10000) && info.readAllStandardOutput().contains("\"Weston WM\""))
                return {};
            QThread::msleep(50);
        }
        return QStringLiteral("the compositor's X window manager did not start: ")
               + QString::fromLocal8Bit(readBytes(log));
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
            // An X11 window. Where the compositor shows it is its own
            // business: weston's window manager puts X windows in frames of
            // its own wherever it likes, which mainstream desktops do not.
            QByteArray tree;
            const auto shownOnX = [&] {
                QProcess info;
                info.start(xwininfo, {QStringLiteral("-display"), compositor.xDisplay(), QStringLiteral("-root"),
                                      QStringLiteral("-tree")});
                info.waitForFinished(10000);
                tree = info.readAllStandardOutput() + info.readAllStandardError();
                static const QRegularExpression window(QStringLiteral("\"Veltrano\": \\(\"Veltrano\" \"Veltrano\"\\)  450x137"));
                return window.match(QString::fromLocal8Bit(tree)).hasMatch();
            };
            QTRY_VERIFY2_WITH_TIMEOUT(shownOnX(), tree.constData(), 20000);
        }

        // Ending the session closes the window, which writes the settings.
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QByteArray saved = installed.savedSettings();
        if (xwayland && chosen.isEmpty()) {
            // An X11 window saves where the X server shows it, and weston's
            // window manager, unlike mainstream desktops', frames X windows
            // where it likes: the position is the server's, the rest as stored.
            static const QRegularExpression position(QStringLiteral("(Left|Top) = -?\\d+"));
            const auto anyPosition = [](const QByteArray &bytes) {
                return QString::fromLatin1(bytes).replace(position, QStringLiteral("\\1 = N"));
            };
            QVERIFY2(saved.contains("Left = ") && saved.contains("Top = "), saved.constData());
            QCOMPARE(anyPosition(saved), anyPosition(settingsFileBytes(host, 140, 150)));
            return;
        }
        // A Wayland window cannot tell where it stands: the stored position stays.
        QCOMPARE(saved, settingsFileBytes(host, 140, 150));
    }
};

QTEST_GUILESS_MAIN(TestWaylandSmoke)
#include "tst_wayland_smoke.moc"
