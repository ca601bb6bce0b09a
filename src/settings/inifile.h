#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// An INI file of "[section]" lines and "key=value" lines, read once when the
// object is made and written through on every change. Section and key names
// are compared without regard to case; every line that is not touched stays
// byte for byte as it was. The bytes are 8-bit: they are read as Latin-1 and
// written back unchanged.
//
// Every change replaces the whole file atomically (a temporary file beside it,
// synced, then renamed over it), so a crash or a full disk never leaves a torn
// file behind.
class IniFile final
{
public:
    // A settings file larger than this is refused: reads find nothing in it
    // and writes fail, so it is never cut down to what fitted in memory.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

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
    enum class Kind : quint8 { Other, Section, Key };
    // Each line is classified once, so that lookups in a large file compare
    // names only.
    struct Line
    {
        QByteArray text;
        Eol eol = Eol::None;
        Kind kind = Kind::Other;
        QByteArray name; // of the section or the key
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
    QList<Line> m_lines;
    bool m_writable = true; // false when an existing file could not be read whole
    bool m_deferred = false; // inside beginUpdate() ... commitUpdate()
    QList<Line> m_beforeUpdate;
};
