// Start-up time and peak memory of the real program, each as a ratio to a
// minimal Qt Widgets program (a window with a label) built beside it.
//
// Both executables run unchanged, headless (QT_QPA_PLATFORM=offscreen), with
// a small probe preloaded that reports when the first window has been painted
// and then ends the process at once. Time: from the spawn to that report, on
// this process's clock. Memory: the child's peak resident set (wait4).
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
#include <QStringList>
#include <QTemporaryDir>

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

// Starts the executable with the probe, waits for its report and its end.
Sample runOnce(const std::string &exe, const std::string &probe)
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
            && entry.rfind("VELTRANO_PROBE_FD=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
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

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("no temporary folder");
    // Copies, so that the program's settings file beside it is ours alone.
    const QString veltrano = dir.filePath(QStringLiteral("Veltrano"));
    const QString minimal = dir.filePath(QStringLiteral("minimal_widgets"));
    if (!copyExecutable(QStringLiteral(VELTRANO_BINARY), veltrano)
        || !copyExecutable(QStringLiteral(MINIMAL_BINARY), minimal))
        fail("cannot copy the executables");

    FakeServer server;
    if (!server.listen())
        fail("the fake server cannot listen");
    server.setPlayerState(false, true, 128);
    writeSettings(dir.filePath(QStringLiteral("Veltrano.ini")), FakeServer::testAddress());

    const std::string probe = STARTUP_PROBE;
    const std::string programPath = veltrano.toStdString();
    const std::string minimalPath = minimal.toStdString();
    std::vector<double> programMs, minimalMs, programRss, minimalRss, timeRatios, rssRatios;
    for (int run = 0; run < WarmUps + Runs; ++run) {
        // Alternate, so that drifts in the machine's load hit both alike.
        server.clearReceived();
        const Sample a = runOnce(programPath, probe);
        if (server.requests().size() < 3 || server.requests().front() != "CommandUser=0,251")
            fail("the program did not connect and refresh before its window showed");
        const Sample b = runOnce(minimalPath, probe);
        if (run < WarmUps)
            continue;
        programMs.push_back(a.ms - ConnectWaitMs);
        programRss.push_back(a.rssMiB);
        minimalMs.push_back(b.ms);
        minimalRss.push_back(b.rssMiB);
        timeRatios.push_back(programMs.back() / b.ms);
        rssRatios.push_back(a.rssMiB / b.rssMiB);
    }

    // Ratios of paired runs: a run and its neighbour share the machine's
    // momentary load, so their ratio is steadier than a ratio of medians.
    std::printf("Start-up to the window shown (offscreen), median of %d paired runs\n\n", Runs);
    std::printf("%-32s %12s %16s\n", "", "start (ms)", "peak RSS (MiB)");
    std::printf("%-32s %12.1f %16.1f\n", "Veltrano, less the 100 ms wait", median(programMs), median(programRss));
    std::printf("%-32s %12.1f %16.1f\n", "minimal Qt Widgets program", median(minimalMs), median(minimalRss));
    std::printf("%-32s %12.2f %16.2f   (aim: at most 1.30)\n", "ratio", median(timeRatios), median(rssRatios));
    return 0;
}
