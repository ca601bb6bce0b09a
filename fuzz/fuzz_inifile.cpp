// The INI file reader on arbitrary files, and a write-through into them.
//
// The input is the whole file. It is written to a scratch file (under
// $TMPDIR, else /dev/shm when there is one, so the runs stay off the disk),
// read through the public API, then changed the way the settings storage
// changes it. The checks: the views of a section agree with each other, a
// written key reads back from the file, a deleted one is gone, and the
// sections we did not touch keep their keys and values.

#include "exception.h"
#include "fuzzcheck.h"
#include "inifile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The scratch folder, made once per process and removed at its exit. Kept in
// a plain array: it must outlive every static object the exit handler sees.
char scratchDir[4096];

void removeScratchDir()
{
    QDir(QString::fromLocal8Bit(scratchDir)).removeRecursively();
}

const QString &scratchFile()
{
    static const QString path = [] {
        const char *base = std::getenv("TMPDIR");
        if (!base || !*base)
            base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::snprintf(scratchDir, sizeof scratchDir, "%s/veltrano-fuzz-ini-XXXXXX", base);
        if (!::mkdtemp(scratchDir)) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit(removeScratchDir);
        return QString::fromLocal8Bit(scratchDir) + QStringLiteral("/Veltrano.ini");
    }();
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

// The section names the file seems to hold, as the reader should see them.
QStringList sectionNames(const QByteArray &bytes)
{
    QStringList names;
    QSet<QString> seen;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith('['))
            continue;
        const qsizetype close = line.indexOf(']');
        const QString name = QString::fromLatin1(line.mid(1, close < 0 ? -1 : close - 1).trimmed());
        if (!name.isEmpty() && !seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            names.append(name);
        }
    }
    return names;
}

using Values = QList<QPair<QString, QString>>;

Values checkedSection(const IniFile &ini, const QString &section)
{
    const QStringList keys = ini.readSection(section);
    const Values values = ini.readSectionValues(section);
    FUZZ_CHECK(keys.size() == values.size());
    FUZZ_CHECK(ini.sectionExists(section) || keys.isEmpty());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(keys.at(i) == values.at(i).first);
        FUZZ_CHECK(ini.valueExists(section, keys.at(i)));
        // The first of equal keys is the one that counts.
        qsizetype first = 0;
        while (values.at(first).first.compare(keys.at(i), Qt::CaseInsensitive) != 0)
            ++first;
        FUZZ_CHECK(ini.readString(section, keys.at(i), QStringLiteral("\x01")) == values.at(first).second);
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const QString &path = scratchFile();
    writeFile(path, data);

    const QString ours = QStringLiteral("TfVeltrano");
    QStringList others = sectionNames(data);
    others.removeIf([&](const QString &name) { return name.compare(ours, Qt::CaseInsensitive) == 0; });

    IniFile ini(path);
    QList<Values> before;
    for (const QString &section : others)
        before.append(checkedSection(ini, section));
    checkedSection(ini, ours);

    // What the settings storage does on a save: write its keys, drop a stale one.
    const QString value = QStringLiteral("'  Text = 'x'#39'y''");
    try {
        ini.writeString(ours, QStringLiteral("Line0"), value);
        ini.writeString(ours, QStringLiteral("Line1"), QString());
    } catch (const EIniFileException &e) {
        FUZZ_CHECK(e.message() == QStringLiteral("Unable to write to ") + path);
        return 0;
    }
    ini.deleteKey(ours, QStringLiteral("Line2"));

    const IniFile reread(path);
    FUZZ_CHECK(reread.readString(ours, QStringLiteral("Line0")) == value.mid(1, value.size() - 2));
    FUZZ_CHECK(reread.valueExists(ours, QStringLiteral("Line1")));
    FUZZ_CHECK(reread.readString(ours, QStringLiteral("Line1"), QStringLiteral("\x01")).isEmpty());
    FUZZ_CHECK(!reread.valueExists(ours, QStringLiteral("Line2")));
    checkedSection(reread, ours);
    for (qsizetype i = 0; i < others.size(); ++i)
        FUZZ_CHECK(checkedSection(reread, others.at(i)) == before.at(i));
    return 0;
}
