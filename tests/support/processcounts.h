#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <arpa/inet.h>
#include <sys/syscall.h>
#include <sys/types.h>

// What this process holds and does, read from /proc: tests compare the
// counts before and after a piece of work to show that it left no
// descriptor, thread or connect behind, and wait for a thread to block.
inline int entriesIn(const char *dir)
{
    return int(QDir(QString::fromLatin1(dir)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

inline int openFds()
{
    return entriesIn("/proc/self/fd");
}

inline int threadCount()
{
    return entriesIn("/proc/self/task");
}

// TCP connects toward address:port that are still under way (SYN sent, no
// answer yet) on this machine; with an address of this process's own, they
// are this process's.
inline int connectsUnderWay(const QString &address, quint16 port)
{
    in_addr peer{};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &peer) != 1)
        return -1;
    // The table shows the address as the number its bytes make in memory.
    const QByteArray remote = QByteArray::number(peer.s_addr, 16).toUpper().rightJustified(8, '0') + ':'
                              + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    table.readLine(); // the column heads
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        // sl local_address rem_address st ...; state 02 is SYN_SENT.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[2] == remote && fields[3] == "02")
            ++count;
    }
    return count;
}

// Whether thread `tid` of process `pid` is blocked in a receive (recv is
// made of the recvfrom system call).
inline bool waitsInReceive(qint64 pid, qint64 tid)
{
    QFile file(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(tid));
    return file.open(QIODevice::ReadOnly) && file.readLine().startsWith(QByteArray::number(SYS_recvfrom) + ' ');
}

// Whether process `pid` has a handler of its own for `signal`: once it has,
// the signal reaches the program instead of ending it outright.
inline bool catchesSignal(qint64 pid, int signal)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}
