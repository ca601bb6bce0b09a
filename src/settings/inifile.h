#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// An INI file of "[section]" lines and "key=value" lines, used one way: load
// it (the constructor), change keys, save once. Section and key names are
// compared without regard to case; every byte that a change does not touch
// stays as it was. The bytes are 8-bit: they are read as Latin-1 and written
// back unchanged. A UTF-8 byte order mark at the start is skipped on reading
// and kept. A file in UTF-16 (its byte order mark at the start) is neither read
// nor written: 8-bit lines in it would be junk to every reader of the file.
//
// The file is held as it was read, in one buffer, with an index of where its
// sections start. Changes are kept beside it and only the lines they touch are
// rebuilt at the save, which writes the old bytes and the rebuilt ones in one
// pass: time and memory grow with the file, never faster.
//
// The path is bytes, as the system takes it: a folder named in any encoding
// works. A save goes where a write through the path would go: a chain of
// symbolic links is followed to its final file (a dangling link's target is
// created) and every link stays as it is. The file's own permissions rule:
// one this process may not open for writing is left alone. Where the folder
// takes a new file, the content goes to a temporary file beside the target,
// which takes on the target's mode, owner, group and extended attributes (its
// ACL among them), is synced and renamed over it, so a crash or a full disk
// never leaves a torn file behind. Where it does not (a folder that refuses new
// files, a file whose owner, group or attributes the replacement could not
// keep, a file with several hard links), the file is written in place, whole,
// and synced; see writeInPlace() for what that road can promise.
class IniFile final
{
public:
    // Far above any settings file a person keeps. A larger file is refused:
    // reads find nothing in it and saves fail, so it is never cut down to what
    // fitted in memory.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    explicit IniFile(const QByteArray &path);

    const QByteArray &path() const { return m_path; }
    // The path for people: bytes that are no UTF-8 show as replacement characters.
    QString displayPath() const;

    // Reads see the file as it was loaded; changes show only after save().
    // Key names of the first section of that name, in file order; a missing
    // file or section gives none.
    QStringList readSection(const QString &section) const;
    // The same keys with their values (one pair of enclosing quotes removed).
    QList<QPair<QString, QString>> readSectionValues(const QString &section) const;

    // Sets the key's first occurrence in the first section of that name, or
    // adds the key after the section's last line that is not blank and that
    // the save keeps (a deleted key's line does not count), or adds
    // the section at the end of the file. Raises EIniFileException("Unable to
    // write to <path>") for what would not read back as written (a line break,
    // a character beyond Latin-1, "=" in a key, "]" in a section); the file
    // does not change then.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Removes every occurrence of the keys in the section.
    void deleteKeys(const QString &section, const QStringList &keys);

    // Writes the changes: the file lands whole or stays as it was. Raises
    // EIniFileException("Unable to write to <path>") when it cannot be written.
    void save();

    // Test seam: runs after the temporary file has been written and synced
    // and before it is renamed over the target. Pass an empty function to
    // remove it.
    static void setBeforeRenameHook(std::function<void(const QByteArray &tempPath)> hook);

private:
    struct Section
    {
        qsizetype header = -1; // offset of the header line; -1: the section is new
        qsizetype body = 0; // offset just past the header line
        qsizetype end = 0; // offset of the next header line, or of the file's end
    };
    // What the changes do to one key of a section, in the order they were made.
    struct KeyChange
    {
        QString key; // as given, for a key that is added
        QByteArray value;
        bool write = false; // the first occurrence gets value, or the key is added
        bool deleteAll = false; // every occurrence in the file goes first
    };
    struct SectionChanges
    {
        QString name;
        std::vector<KeyChange> keys;
        QHash<QString, size_t> byFoldedKey;

        // The change of that key, made empty the first time it is named.
        KeyChange &changeOf(const QString &key);
    };
    // A stretch of the file replaced by new bytes when it is written.
    struct Splice
    {
        qsizetype from = 0;
        qsizetype to = 0;
        QByteArray bytes;
    };

    Section findSection(const QString &name) const;
    QByteArrayView lineAt(qsizetype offset, qsizetype *next) const;
    SectionChanges &changesOf(const QString &section);
    Splice rebuild(const SectionChanges &changes) const;
    QByteArray newLineEnd() const;
    [[noreturn]] void failWrite() const;

    QByteArray m_path;
    QByteArray m_data; // the file as read, byte order mark included
    qsizetype m_start = 0; // where the first line starts, past a byte order mark
    std::vector<quint32> m_sections; // offsets of the section header lines, in file order
    bool m_writable = true; // false when an existing file could not be read whole
    std::vector<SectionChanges> m_changes;
};
