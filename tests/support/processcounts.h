#pragma once

#include <QDir>
#include <QString>

// What this process holds, read from /proc: tests compare the counts before
// and after a piece of work to show that it left no descriptor or thread.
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
