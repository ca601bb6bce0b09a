#include "inipropstorageman.h"

#include "inifile.h"

#include <QSet>

#include <limits>
#include <vector>

namespace {

// "Line" and a number in plain decimal, in any case; -1 for other keys.
int lineNumber(const QString &key)
{
    if (key.size() < 5 || key.size() > 13 || !key.startsWith(QStringLiteral("line"), Qt::CaseInsensitive))
        return -1;
    const QString digits = key.mid(4);
    for (const QChar c : digits) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return -1;
    }
    if (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        return -1;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : -1;
}

QString lineKey(qsizetype n)
{
    return QStringLiteral("Line") + QString::number(n);
}

} // namespace

IniPropStorageMan::IniPropStorageMan(QObject *parent)
    : QObject(parent)
{
}

void IniPropStorageMan::setIniFileName(const QByteArray &path)
{
    m_iniFileName = path;
}

QByteArray IniPropStorageMan::iniFileName() const
{
    return m_iniFileName;
}

QStringList IniPropStorageMan::readLines(const QString &section) const
{
    const IniFile ini(m_iniFileName);
    const QList<QPair<QString, QString>> entries = ini.readSectionValues(section);
    // One pass over the section: a section with many keys must not cost a
    // search of the whole section per line.
    QStringList lines(entries.size());
    std::vector<bool> taken(static_cast<size_t>(entries.size()), false);
    for (const auto &[key, value] : entries) {
        const int n = lineNumber(key);
        if (n >= 0 && n < entries.size() && !taken[static_cast<size_t>(n)]) {
            lines[n] = value;
            taken[static_cast<size_t>(n)] = true;
        }
    }
    return lines;
}

void IniPropStorageMan::writeLines(const QString &section, const QStringList &lines) const
{
    IniFile ini(m_iniFileName);
    // The keys of an earlier, longer text, up to the first gap in the numbering.
    QSet<int> present;
    for (const QString &key : ini.readSection(section)) {
        if (const int n = lineNumber(key); n >= lines.size())
            present.insert(n);
    }
    for (qsizetype n = 0; n < lines.size(); ++n)
        ini.writeString(section, lineKey(n), QLatin1Char('\'') + lines.at(n) + QLatin1Char('\''));
    QStringList leftovers;
    for (qsizetype k = lines.size(); k <= std::numeric_limits<int>::max() && present.contains(int(k)); ++k)
        leftovers.append(lineKey(k));
    ini.deleteKeys(section, leftovers);
    // One replacement of the file for the whole save: a crash half way must
    // never leave a mix of two object texts that no longer reads.
    ini.save();
}
