// The INI file reader on arbitrary files, and a save into them.
//
// The input is the whole file. It is written to a scratch file (under
// $TMPDIR, else /dev/shm when there is one, so the runs stay off the disk),
// read through the public API, then loaded, changed and saved the way the
// settings storage does it, with a few more changes that undo or repeat each
// other. The checks: the views of a section agree with each other, the keys
// written read back from the file, the deleted ones are gone, the keys of our
// section that no change named are kept in their order, and the sections we
// did not touch keep their keys and values.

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
    for (qsizetype i = 0; i < keys.size(); ++i)
        FUZZ_CHECK(keys.at(i) == values.at(i).first);
    return values;
}

// The value of the key's first occurrence; "\x01" when there is none.
QString firstValue(const Values &values, const QString &key)
{
    for (const auto &[name, value] : values) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QStringLiteral("\x01");
}

bool named(const QString &key, const QStringList &names)
{
    return names.contains(key, Qt::CaseInsensitive);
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

    IniFile ini(QFile::encodeName(path));
    QList<Values> before;
    for (const QString &section : others)
        before.append(checkedSection(ini, section));
    const Values ours0 = checkedSection(ini, ours);

    // What the settings storage does on a save: write its keys, drop stale
    // ones; then changes that overrule each other: a key written and then
    // deleted, one deleted and then written, one written twice.
    const QString value = QStringLiteral("'  Text = 'x'#39'y''");
    try {
        ini.writeString(ours, QStringLiteral("Line0"), value);
        ini.writeString(ours, QStringLiteral("Line1"), QString());
        ini.deleteKeys(ours, {QStringLiteral("Line2"), QStringLiteral("Line3")});
        ini.writeString(ours, QStringLiteral("LINE3"), QStringLiteral("back"));
        ini.writeString(ours, QStringLiteral("Line4"), QStringLiteral("first"));
        ini.deleteKeys(ours, {QStringLiteral("line4")});
        ini.writeString(ours, QStringLiteral("Line5"), QStringLiteral("first"));
        ini.writeString(ours, QStringLiteral("line5"), QStringLiteral("second"));
        ini.save();
    } catch (const EIniFileException &e) {
        FUZZ_CHECK(e.message() == QStringLiteral("Unable to write to ") + path);
        return 0;
    }

    const IniFile reread(QFile::encodeName(path));
    const Values now = checkedSection(reread, ours);
    FUZZ_CHECK(firstValue(now, QStringLiteral("Line0")) == value.mid(1, value.size() - 2));
    FUZZ_CHECK(firstValue(now, QStringLiteral("Line1")).isEmpty());
    FUZZ_CHECK(firstValue(now, QStringLiteral("Line2")) == QStringLiteral("\x01"));
    FUZZ_CHECK(firstValue(now, QStringLiteral("Line3")) == QStringLiteral("back"));
    FUZZ_CHECK(firstValue(now, QStringLiteral("Line4")) == QStringLiteral("\x01"));
    FUZZ_CHECK(firstValue(now, QStringLiteral("Line5")) == QStringLiteral("second"));
    // Deleted keys are gone everywhere in the section; the keys no change
    // named stay, in their order.
    const QStringList changed = {QStringLiteral("Line0"), QStringLiteral("Line1"), QStringLiteral("Line2"),
                                 QStringLiteral("Line3"), QStringLiteral("Line4"), QStringLiteral("Line5")};
    Values untouchedBefore;
    for (const auto &entry : ours0) {
        if (!named(entry.first, changed))
            untouchedBefore.append(entry);
    }
    Values untouchedNow;
    qsizetype line3 = 0;
    for (const auto &entry : now) {
        if (!named(entry.first, changed))
            untouchedNow.append(entry);
        line3 += entry.first.compare(QStringLiteral("Line3"), Qt::CaseInsensitive) == 0;
    }
    FUZZ_CHECK(untouchedNow == untouchedBefore);
    FUZZ_CHECK(line3 == 1);
    for (qsizetype i = 0; i < others.size(); ++i)
        FUZZ_CHECK(checkedSection(reread, others.at(i)) == before.at(i));
    return 0;
}
