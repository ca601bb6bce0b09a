// The settings file's load and save on large files, as the settings storage
// makes them (the lines of its section read; the section written and the file
// saved). Files of 1, 8 and 64 MiB (the last just under the size bound, so
// that the save still fits), in two shapes:
//  - short lines: one other section of 5-byte lines "k=v" CR LF, with the
//    program's section in the middle of them;
//  - small sections: "[Sn]" sections of one key each, the program's section
//    in the middle.
// Each case runs in a child process of its own, so its peak memory (the
// child's maximum resident set) is its own; a child that loads and saves a
// file of a few hundred bytes gives the base that is subtracted. Time per MiB
// and peak memory over the file's size should stay flat across sizes.
// Saves sync the file to disk, so the save times include the disk's.

#include "inipropstorageman.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void die(const char *what)
{
    std::perror(what);
    std::exit(1);
}

const QString Section = QStringLiteral("TfVeltrano");

QStringList objectText(const QString &host)
{
    QStringList lines = {QStringLiteral("object fVeltrano: TfVeltrano"), QStringLiteral("  Left = 316"),
                         QStringLiteral("  Top = 124"), QStringLiteral("  object AdvToolBarPager1: TAdvToolBarPager"),
                         QStringLiteral("    object AdvToolBarPager12: TAdvPage"),
                         QStringLiteral("      object AdvToolBar1: TAdvToolBar"),
                         QStringLiteral("        object leHost: TAdvEdit"),
                         QStringLiteral("          Text = '%1'").arg(host)};
    for (int level = 4; level >= 0; --level)
        lines.append(QString(level * 2, QLatin1Char(' ')) + QStringLiteral("end"));
    return lines;
}

QByteArray ourSection()
{
    QByteArray out = "[TfVeltrano]\r\n";
    const QStringList lines = objectText(QStringLiteral("old.host"));
    for (int i = 0; i < lines.size(); ++i)
        out += "Line" + QByteArray::number(i) + "='" + lines[i].toLatin1() + "'\r\n";
    return out;
}

QByteArray makeFile(qsizetype size, bool sections)
{
    QByteArray out;
    out.reserve(size);
    const QByteArray ours = ourSection();
    if (!sections)
        out += "[Other]\r\n";
    for (qint64 n = 0; out.size() + 32 < size; ++n) {
        if (out.size() >= size / 2 && out.size() - ours.size() < size / 2) {
            out += ours;
            if (!sections)
                out += "[Other2]\r\n";
        }
        if (sections)
            out += "[S" + QByteArray::number(n) + "]\r\nk=v\r\n";
        else
            out += "k=v\r\n";
    }
    return out;
}

void writeFile(const QByteArray &path, const QByteArray &bytes)
{
    FILE *f = std::fopen(path.constData(), "wb");
    if (!f || std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()) || std::fclose(f) != 0)
        die("write");
}

struct Result
{
    double load = 0; // seconds
    double save = 0;
    long peakKiB = 0;
};

// Loads and saves in a child; its times come back through a pipe.
Result runChild(const QByteArray &path)
{
    int fds[2];
    if (::pipe(fds) != 0)
        die("pipe");
    const pid_t child = ::fork();
    if (child < 0)
        die("fork");
    if (child == 0) {
        ::close(fds[0]);
        IniPropStorageMan manager;
        manager.setIniFileName(path);
        Result r;
        auto start = Clock::now();
        const QStringList lines = manager.readLines(Section);
        r.load = secondsSince(start);
        if (lines.size() != 13)
            std::_Exit(3);
        start = Clock::now();
        manager.writeLines(Section, objectText(QStringLiteral("new.host")));
        r.save = secondsSince(start);
        if (::write(fds[1], &r, sizeof r) != sizeof r)
            std::_Exit(4);
        std::_Exit(0);
    }
    ::close(fds[1]);
    Result r;
    if (::read(fds[0], &r, sizeof r) != sizeof r)
        die("child");
    ::close(fds[0]);
    int status = 0;
    struct rusage usage = {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("child failed");
    r.peakKiB = usage.ru_maxrss;
    return r;
}

void copyFile(const QByteArray &from, const QByteArray &to)
{
    FILE *in = std::fopen(from.constData(), "rb");
    FILE *out = std::fopen(to.constData(), "wb");
    if (!in || !out)
        die("copy");
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        if (std::fwrite(buffer, 1, n, out) != n)
            die("copy");
    }
    std::fclose(in);
    if (std::fclose(out) != 0)
        die("copy");
}

// The content is on disk before the children start: a copy held by this
// process would count in every child's resident set.
Result medianOf(const QByteArray &path, const QByteArray &master, int runs)
{
    std::vector<Result> results;
    for (int i = 0; i < runs; ++i) {
        copyFile(master, path); // every run starts from the same file
        results.push_back(runChild(path));
    }
    const auto middle = [&](auto field) {
        std::vector<double> v;
        for (const Result &r : results)
            v.push_back(double(r.*field));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Result m;
    m.load = middle(&Result::load);
    m.save = middle(&Result::save);
    m.peakKiB = long(middle(&Result::peakKiB));
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char *tmp = std::getenv("TMPDIR");
    QByteArray folder = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/veltrano-bench-XXXXXX";
    if (!::mkdtemp(folder.data()))
        die("mkdtemp");
    const QByteArray path = folder + "/Veltrano.ini";
    const QByteArray master = folder + "/master.ini";

    writeFile(master, ourSection());
    const Result base = medianOf(path, master, runs);
    std::printf("base (a file of %lld bytes): peak %ld KiB\n", static_cast<long long>(ourSection().size()), base.peakKiB);
    std::printf("%-15s %9s %12s %12s %14s\n", "shape", "MiB", "load ms/MiB", "save ms/MiB", "peak/file size");
    constexpr qsizetype MiB = 1024 * 1024;
    for (const bool sections : {false, true}) {
        for (const qsizetype mib : {1, 8, 64}) {
            // Room for the save's few bytes more under the 64 MiB bound.
            const qsizetype size = mib * MiB - (mib == 64 ? 4096 : 0);
            const qsizetype made = [&] {
                const QByteArray content = makeFile(size, sections);
                writeFile(master, content);
                return content.size();
            }();
            const Result r = medianOf(path, master, runs);
            const double mibs = double(made) / MiB;
            std::printf("%-15s %9.2f %12.2f %12.2f %14.2f\n", sections ? "small sections" : "short lines", mibs,
                        r.load * 1000 / mibs, r.save * 1000 / mibs,
                        double(r.peakKiB - base.peakKiB) * 1024 / double(made));
        }
    }
    ::unlink(path.constData());
    ::unlink(master.constData());
    ::rmdir(folder.constData());
    return 0;
}
