#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// Turns stored properties into INI keys and back: the file that a storage uses.
class IniPropStorageMan final : public QObject
{
    Q_OBJECT
public:
    explicit IniPropStorageMan(QObject *parent = nullptr);
    // The path as the system takes it: bytes, whatever their encoding.
    void setIniFileName(const QByteArray &path);
    QByteArray iniFileName() const;

    // The lines stored in the section as keys "Line0", "Line1", ...: as many
    // lines as the section has keys, each taken from its own key wherever it
    // stands, a missing one empty. Opens the file anew on every call; a
    // missing or unreadable file gives no lines.
    QStringList readLines(const QString &section) const;
    // Writes each line as its key, quoted, and removes the keys left from an
    // earlier, longer text up to the first gap in the numbering, all in one
    // write of the file: it lands whole or not at all. Raises
    // EIniFileException("Unable to write to <file>") when the file cannot be
    // written; it then stays as it was.
    void writeLines(const QString &section, const QStringList &lines) const;

private:
    QByteArray m_iniFileName;
};
