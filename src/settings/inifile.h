#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// An INI file of "[section]" lines and "key=value" lines, read once when the
// object is made and written through on every change. Section and key names
// are compared without regard to case; every line that is not touched stays
// byte for byte as it was. The bytes are 8-bit: they are read as Latin-1 and
// written back unchanged. A UTF-8 byte order mark at the start is skipped on
// reading and kept on writing.
//
// Every change writes the whole file. It goes where a write through the path
// would go: a chain of symbolic links is followed to its final file (a
// dangling link's target is created) and every link stays as it is. The
// file's own permissions rule: one this process may not open for writing is
// left alone. Where the folder takes a new file, the content goes to a
// temporary file beside the target, is synced and renamed over it, so a crash
// or a full disk never leaves a torn file behind. Where it does not (a folder
// that refuses new files, a file of another owner or group that the
// replacement could not keep, a file with several hard links), the file is
// written in place, whole, and synced; see writeInPlace() for what that road
// can promise.
class IniFile final
{
public:
    // Far above any settings file a person keeps. A larger file is refused:
    // reads find nothing in it and writes fail, so it is never cut down to
    // what fitted in memory.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    explicit IniFile(const QString &fileName);

    QString fileName() const { return m_fileName; }

    // Key names of the first section of that name, in file order; a missing
    // file or section gives none.
    QStringList readSection(const QString &section) const;
    // The same keys with their values (one pair of enclosing quotes removed).
    QList<QPair<QString, QString>> readSectionValues(const QString &section) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    // The value of the key's first occurrence, with one pair of enclosing
    // quotes (single or double) removed; defaultValue when the key is missing.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;

    // Writes a key, creating the file, the section and the key as needed.
    // Raises EIniFileException("Unable to write to <file name>") on failure;
    // the file then stays as it was.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Removes every occurrence of the keys in the section with one write.
    // A failure is not reported: the keys simply stay.
    void deleteKeys(const QString &section, const QStringList &keys) noexcept;
    void deleteKey(const QString &section, const QString &key) noexcept;

    // Groups the writes and deletes that follow into one replacement of the
    // file, made by commitUpdate(): a save of many keys then lands whole or
    // not at all, even when the process dies half way. commitUpdate() raises
    // EIniFileException on failure and leaves the file as it was.
    void beginUpdate();
    void commitUpdate();

    // Test seam: runs after the temporary file has been written and synced
    // and before it is renamed over the target. Pass an empty function to
    // remove it.
    static void setBeforeRenameHook(std::function<void(const QString &tempPath)> hook);

private:
    enum class Eol : quint8 { None, Lf, CrLf };
    enum class Kind : quint8 { Other, Section, Key, Blank };
    // Each line is classified once, so that lookups in a large file compare
    // names only. A line read from the file is a view into m_data until it is
    // changed, so a large file costs no allocation per line; a run of blank
    // lines is one entry.
    struct Line
    {
        QByteArray text;
        quint32 nameStart = 0; // of the section or the key, within text
        quint32 nameSize = 0;
        Eol eol = Eol::None;
        Kind kind = Kind::Other;

        QByteArrayView name() const { return QByteArrayView(text).sliced(nameStart, nameSize); }
    };
    static Line makeLine(QByteArray text, Eol eol);
    struct Range
    {
        int header = -1; // index of the section line
        int end = -1; // one past the section's last line
    };

    Range findSection(const QString &section) const;
    int findKey(const Range &range, const QString &key) const;
    QByteArray serialize() const;
    bool commit() const;
    [[noreturn]] void failWrite() const;

    QString m_fileName;
    QByteArray m_data; // the file as read; never changed, the lines point into it
    bool m_byteOrderMark = false;
    QList<Line> m_lines;
    bool m_writable = true; // false when an existing file could not be read whole
    bool m_deferred = false; // inside beginUpdate() ... commitUpdate()
    QList<Line> m_beforeUpdate;
};
