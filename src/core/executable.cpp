#include "executable.h"

#include "exception.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>

QByteArray executablePath()
{
    // Qt's own answer goes through a decoding to text and back, which loses a
    // folder whose name is not UTF-8; the link keeps the bytes.
    for (qsizetype size = 4096; size <= 1024 * 1024; size *= 4) {
        QByteArray path(size, Qt::Uninitialized);
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), static_cast<size_t>(size));
        if (n < 0)
            throw Exception(QStringLiteral("Unable to find the program's folder: ")
                            + QString::fromLocal8Bit(std::strerror(errno)));
        if (n < size && n > 0 && path.startsWith('/')) {
            path.truncate(n);
            return path;
        }
        if (n < size)
            break;
    }
    throw Exception(QStringLiteral("Unable to find the program's folder"));
}
