#include "executable.h"

#include "exception.h"

#include <QList>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ProgramStart
{
    bool recorded = false;
    QByteArray argv0;
    QByteArray cwd;
    QByteArray searchPath;
};

ProgramStart &programStart()
{
    static ProgramStart start;
    return start;
}

QByteArray workingFolder()
{
    for (size_t size = PATH_MAX;; size *= 4) {
        QByteArray folder(qsizetype(size), Qt::Uninitialized);
        if (::getcwd(folder.data(), size))
            return QByteArray(folder.constData());
        if (errno != ERANGE || size > 1024 * 1024)
            return QByteArray();
    }
}

// The file's final path with every link and "." or ".." resolved; empty
// when it is no regular file that may be run.
QByteArray runnableFile(const QByteArray &path)
{
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.constData(), X_OK) != 0)
        return QByteArray();
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace

QByteArray programPathFromStart(const QByteArray &argv0, const QByteArray &cwd, const QByteArray &searchPath)
{
    if (argv0.isEmpty())
        return QByteArray();
    if (argv0.startsWith('/'))
        return runnableFile(argv0);
    if (argv0.contains('/'))
        return cwd.isEmpty() ? QByteArray() : runnableFile(joined(cwd, argv0));
    for (const QByteArray &entry : searchPath.split(':')) {
        QByteArray folder = entry.isEmpty() ? cwd : entry;
        if (folder.isEmpty())
            continue;
        if (!folder.startsWith('/')) {
            if (cwd.isEmpty())
                continue;
            folder = joined(cwd, folder);
        }
        const QByteArray found = runnableFile(joined(folder, argv0));
        if (!found.isEmpty())
            return found;
    }
    return QByteArray();
}

void recordProgramStart(const char *argv0)
{
    ProgramStart &start = programStart();
    start.recorded = true;
    start.argv0 = argv0 ? QByteArray(argv0) : QByteArray();
    start.cwd = workingFolder();
    // A shell with no PATH at all searches the system's folders.
    const char *path = std::getenv("PATH");
    start.searchPath = path ? QByteArray(path) : QByteArrayLiteral("/bin:/usr/bin");
}

QByteArray executablePath()
{
    // Qt's own answer goes through a decoding to text and back, which loses a
    // folder whose name is not UTF-8; the link keeps the bytes.
    int failure = 0;
    for (qsizetype size = 4096; size <= 1024 * 1024; size *= 4) {
        QByteArray path(size, Qt::Uninitialized);
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), static_cast<size_t>(size));
        if (n < 0) {
            failure = errno;
            break;
        }
        if (n < size && n > 0 && path.startsWith('/')) {
            path.truncate(n);
            return path;
        }
        if (n < size)
            break;
    }
    // No /proc (a bare chroot, a minimal container): the start's own path
    // names the same file, as long as nothing moved it since.
    const ProgramStart &start = programStart();
    if (start.recorded) {
        const QByteArray path = programPathFromStart(start.argv0, start.cwd, start.searchPath);
        if (!path.isEmpty())
            return path;
    }
    if (failure != 0)
        throw Exception(QStringLiteral("Unable to find the program's folder: ")
                        + QString::fromLocal8Bit(std::strerror(failure)));
    throw Exception(QStringLiteral("Unable to find the program's folder"));
}
