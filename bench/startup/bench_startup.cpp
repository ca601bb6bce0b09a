// Start-up time and peak memory of the real program, each as a ratio to a
// minimal Qt Widgets program built beside it, in two settings:
//  - headless (QT_QPA_PLATFORM=offscreen), where the tray icon is skipped,
//    against a window with a label;
//  - where Xvfb and trayer are installed, under an X server of its own with
//    a notification area, as users start it, against a frameless window
//    with a label and a tray icon.
//
// Both executables run unchanged, with a small probe preloaded that reports
// when the first window has been painted and then ends the process at once.
// Time: from the spawn to that report, on this process's clock. Memory: the
// child's peak resident set (wait4).
//
// The program runs as a user starts it: its settings file names a fake
// server on loopback, so it loads its settings, connects and reads the
// player's state before its window shows. A connect always waits its full
// 100 ms (the program's connect time-out); that wait is subtracted, and
// nothing else. Each run is checked to have sent the refresh's queries, so
// a failed start (which would show an error box) cannot pass for a fast one.

#include "fakeserver.h"
#include "settingsfile.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double ConnectWaitMs = 100.0;
constexpr int Runs = 31;
constexpr int WarmUps = 2;

struct Sample
{
    double ms = 0;
    double rssMiB = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what);
    std::exit(1);
}

bool copyExecutable(const QString &from, const QString &to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void writeSettings(const QString &path, const QString &host)
{
    const QByteArray out = settingsFileBytes(host);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
        fail("cannot write the settings file");
}

// Settings the child's environment gets on top of ours.
using Platform = std::vector<std::string>;

// Starts the executable with the probe, waits for its report and its end.
Sample runOnce(const std::string &exe, const std::string &probe, const Platform &platform)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe");
    // The child gets the writing end under a number of its own, not closed on exec.
    const int childFd = 100;

    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0
            && entry.rfind("VELTRANO_PROBE_FD=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    env.insert(env.end(), platform.begin(), platform.end());
    env.push_back("LD_PRELOAD=" + probe);
    env.push_back("VELTRANO_PROBE_FD=" + std::to_string(childFd));
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string exeCopy = exe;
    char *argv[] = {exeCopy.data(), nullptr};

    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        fail("cannot start the program");
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);

    pollfd p{fds[0], POLLIN, 0};
    char buffer[16];
    const bool shown = ::poll(&p, 1, 20000) == 1 && ::read(fds[0], buffer, sizeof buffer) > 0;
    const Clock::time_point end = Clock::now();
    ::close(fds[0]);
    if (!shown)
        ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        fail("wait4");
    if (!shown || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the window was never shown");
    return {std::chrono::duration<double, std::milli>(end - start).count(), double(usage.ru_maxrss) / 1024.0};
}

pid_t spawn(const std::vector<std::string> &args, const Platform &extraEnv)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0)
            env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    std::vector<char *> argv;
    for (std::string &arg : argsCopy)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// An X server with a notification area, for as long as the object lives.
class XSession
{
public:
    XSession()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (xvfb.isEmpty() || trayer.isEmpty())
            return;
        // A display number nobody uses.
        for (int n = 90; n < 200; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_display = ":" + std::to_string(n);
            m_socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            break;
        }
        if (m_display.empty())
            return;
        m_xvfb = spawn({xvfb.toStdString(), m_display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
        for (int i = 0; i < 100 && m_xvfb > 0 && !QFile::exists(m_socket); ++i)
            QThread::msleep(50);
        if (!QFile::exists(m_socket))
            return;
        m_trayer = spawn({trayer.toStdString(), "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                          "--width", "120", "--height", "32"},
                         {"DISPLAY=" + m_display});
        // The panel takes its selection a moment after it starts.
        QThread::msleep(1500);
        m_ready = m_trayer > 0;
    }
    ~XSession()
    {
        for (pid_t pid : {m_trayer, m_xvfb}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }
    bool ready() const { return m_ready; }
    const std::string &display() const { return m_display; }

private:
    std::string m_display;
    QString m_socket;
    pid_t m_xvfb = -1;
    pid_t m_trayer = -1;
    bool m_ready = false;
};

struct Result
{
    double programMs, minimalMs, programRss, minimalRss, timeRatio, rssRatio;
};

Result measure(FakeServer &server, const std::string &program, const std::string &minimal, const Platform &platform)
{
    const std::string probe = STARTUP_PROBE;
    std::vector<double> programMs, minimalMs, programRss, minimalRss, timeRatios, rssRatios;
    for (int run = 0; run < WarmUps + Runs; ++run) {
        // Alternate, so that drifts in the machine's load hit both alike.
        server.clearReceived();
        const Sample a = runOnce(program, probe, platform);
        if (server.requests().size() < 3 || server.requests().front() != "CommandUser=0,251")
            fail("the program did not connect and refresh before its window showed");
        const Sample b = runOnce(minimal, probe, platform);
        if (run < WarmUps)
            continue;
        programMs.push_back(a.ms - ConnectWaitMs);
        programRss.push_back(a.rssMiB);
        minimalMs.push_back(b.ms);
        minimalRss.push_back(b.rssMiB);
        timeRatios.push_back(programMs.back() / b.ms);
        rssRatios.push_back(a.rssMiB / b.rssMiB);
    }
    return {median(programMs), median(minimalMs), median(programRss), median(minimalRss), median(timeRatios),
            median(rssRatios)};
}

void report(const char *title, const char *yardstick, const Result &r)
{
    // Ratios of paired runs: a run and its neighbour share the machine's
    // momentary load, so their ratio is steadier than a ratio of medians.
    std::printf("%s, median of %d paired runs\n\n", title, Runs);
    std::printf("%-46s %12s %16s\n", "", "start (ms)", "peak RSS (MiB)");
    std::printf("%-46s %12.1f %16.1f\n", "Veltrano, less the 100 ms wait", r.programMs, r.programRss);
    std::printf("%-46s %12.1f %16.1f\n", yardstick, r.minimalMs, r.minimalRss);
    std::printf("%-46s %12.2f %16.2f\n\n", "ratio", r.timeRatio, r.rssRatio);
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    // Copies, so that the program's settings file beside it is ours alone.
    const QString veltrano = dir.filePath(QStringLiteral("Veltrano"));
    const QString minimal = dir.filePath(QStringLiteral("minimal_widgets"));
    const QString minimalTray = dir.filePath(QStringLiteral("minimal_tray"));
    if (!copyExecutable(QStringLiteral(VELTRANO_BINARY), veltrano)
        || !copyExecutable(QStringLiteral(MINIMAL_BINARY), minimal)
        || !copyExecutable(QStringLiteral(MINIMAL_TRAY_BINARY), minimalTray))
        fail("cannot copy the executables");

    FakeServer server;
    if (!server.listen())
        fail("the fake server cannot listen");
    server.setPlayerState(false, true, 128);
    writeSettings(dir.filePath(QStringLiteral("Veltrano.ini")), FakeServer::testAddress());

    report("Start-up to the window shown, offscreen (no tray icon)", "minimal Qt Widgets program",
           measure(server, veltrano.toStdString(), minimal.toStdString(), {"QT_QPA_PLATFORM=offscreen"}));

    XSession x;
    if (!x.ready()) {
        std::printf("Xvfb or trayer missing (or not starting): no measurement under X\n");
        return 0;
    }
    report("Start-up to the window shown, under Xvfb with trayer's notification area",
           "minimal program, frameless, label, tray icon",
           measure(server, veltrano.toStdString(), minimalTray.toStdString(),
                   {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display()}));
    return 0;
}
