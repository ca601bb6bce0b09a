#include "inifile.h"

#include "exception.h"

#include <QDir>
#include <QFile>
#include <QByteArrayView>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

std::function<void(const QString &)> &beforeRenameHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

bool sameName(const QByteArray &stored, const QString &wanted)
{
    return QLatin1String(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Views keep the classification of large files free of copies.
bool parseSectionHeader(QByteArrayView line, QByteArray *name)
{
    const QByteArrayView t = line.trimmed();
    if (!t.startsWith('['))
        return false;
    const qsizetype close = t.indexOf(']');
    *name = t.sliced(1, (close < 0 ? t.size() : close) - 1).trimmed().toByteArray();
    return true;
}

// A key line is "name=value"; comment lines (";") and lines without "=" are
// kept in the file but are no keys.
bool parseKeyLine(QByteArrayView line, QByteArray *name, QByteArray *value)
{
    const QByteArrayView t = line.trimmed();
    if (t.isEmpty() || t.front() == ';' || t.front() == '[')
        return false;
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return false;
    const QByteArrayView key = t.first(eq).trimmed();
    if (key.isEmpty())
        return false;
    *name = key.toByteArray();
    if (value)
        *value = t.sliced(eq + 1).trimmed().toByteArray();
    return true;
}

QString unquote(const QByteArray &value)
{
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '\'' || first == '"') && value.back() == first)
            return QString::fromLatin1(value.mid(1, value.size() - 2));
    }
    return QString::fromLatin1(value);
}

bool isLatin1Without(const QString &text, const char *forbidden)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF || c.unicode() == 0)
            return false;
        for (const char *f = forbidden; *f; ++f) {
            if (c == QLatin1Char(*f))
                return false;
        }
    }
    return true;
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// The temporary file of a writer that died before its rename would stay for
// good; the next writer removes those whose process is gone.
void removeStaleTemporaries(const QByteArray &dir, const QByteArray &base)
{
    const QString prefix = QLatin1Char('.') + QFile::decodeName(base) + QStringLiteral(".tmp");
    const QDir folder(QFile::decodeName(dir));
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        const QString rest = name.mid(prefix.size());
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        bool ok = false;
        const qint64 pid = dot > 0 ? rest.left(dot).toLongLong(&ok) : 0;
        if (!ok || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
}

// The whole new content goes to a fresh file beside the target, is synced,
// and only then replaces the target in one rename: readers and a crash see
// either the old file or the new one, never a mixture.
bool replaceFileAtomically(const QString &fileName, const QByteArray &data)
{
    QString target = fileName;
    const QFileInfo info(fileName);
    if (info.isSymLink())
        target = info.symLinkTarget(); // keep the link, replace what it points at
    const QByteArray targetPath = QFile::encodeName(target);
    const qsizetype slash = targetPath.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : targetPath.left(slash);
    const QByteArray base = slash < 0 ? targetPath : targetPath.mid(slash + 1);
    if (base.isEmpty())
        return false;

    struct stat st = {};
    const bool exists = ::stat(targetPath.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false;

    static std::atomic<unsigned> counter{0};
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + "/." + base + ".tmp" + QByteArray::number(::getpid()) + '.' + QByteArray::number(counter++);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    if (exists) {
        // The replacement keeps the old file's mode and, where allowed, its owner.
        ::fchmod(fd, st.st_mode & 07777);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // not ours to give away: the file simply stays ours
        }
    }
    if (!writeAll(fd, data) || ::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(temp.constData());
        return false;
    }
    if (::close(fd) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    if (beforeRenameHook())
        beforeRenameHook()(QFile::decodeName(temp));
    if (::rename(temp.constData(), targetPath.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    removeStaleTemporaries(dir, base);
    return true;
}

} // namespace

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{
    if (fileName.isEmpty()) {
        m_writable = false;
        return;
    }
    // Non-blocking, so that a FIFO in the file's place cannot hang us.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is an empty one; anything else we cannot read must
        // not be overwritten with only what we know.
        if (errno != ENOENT)
            m_writable = false;
        return;
    }
    struct stat st = {};
    QByteArray data;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxFileSize;
    if (ok) {
        data.resize(static_cast<qsizetype>(st.st_size) + 1);
        qsizetype got = 0;
        while (ok) {
            if (got == data.size()) {
                // The file grew while we read it; past the limit it is refused.
                if (data.size() > MaxFileSize) {
                    ok = false;
                    break;
                }
                data.resize(std::min<qsizetype>(data.size() * 2, MaxFileSize + 1));
            }
            const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
            } else if (n == 0) {
                break;
            } else {
                got += n;
            }
        }
        data.truncate(got);
    }
    ::close(fd);
    if (!ok) {
        m_writable = false;
        return;
    }

    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            m_lines.append(makeLine(data.mid(start), Eol::None));
            start = data.size();
        } else {
            qsizetype end = nl;
            Eol eol = Eol::Lf;
            if (end > start && data.at(end - 1) == '\r') {
                --end;
                eol = Eol::CrLf;
            }
            m_lines.append(makeLine(data.mid(start, end - start), eol));
            start = nl + 1;
        }
    }
}

IniFile::Line IniFile::makeLine(QByteArray text, Eol eol)
{
    Line line;
    if (parseSectionHeader(text, &line.name))
        line.kind = Kind::Section;
    else if (parseKeyLine(text, &line.name, nullptr))
        line.kind = Kind::Key;
    else
        line.name.clear();
    line.text = std::move(text);
    line.eol = eol;
    return line;
}

IniFile::Range IniFile::findSection(const QString &section) const
{
    Range range;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind != Kind::Section)
            continue;
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (sameName(line.name, section))
            range.header = i;
    }
    if (range.header >= 0)
        range.end = static_cast<int>(m_lines.size());
    return range;
}

int IniFile::findKey(const Range &range, const QString &key) const
{
    for (int i = range.header + 1; i < range.end; ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Kind::Key && sameName(line.name, key))
            return i;
    }
    return -1;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    const Range range = findSection(section);
    for (int i = range.header + 1; i < range.end; ++i) {
        if (m_lines.at(i).kind == Kind::Key)
            keys.append(QString::fromLatin1(m_lines.at(i).name));
    }
    return keys;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> entries;
    const Range range = findSection(section);
    QByteArray name;
    QByteArray value;
    for (int i = range.header + 1; i < range.end; ++i) {
        if (m_lines.at(i).kind == Kind::Key && parseKeyLine(m_lines.at(i).text, &name, &value))
            entries.append({QString::fromLatin1(name), unquote(value)});
    }
    return entries;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section).header >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Range range = findSection(section);
    return range.header >= 0 && findKey(range, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Range range = findSection(section);
    if (range.header < 0)
        return defaultValue;
    const int index = findKey(range, key);
    if (index < 0)
        return defaultValue;
    QByteArray name;
    QByteArray value;
    parseKeyLine(m_lines.at(index).text, &name, &value);
    return unquote(value);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Anything that would not read back as the same section, key and value
    // (line breaks, brackets, "=" in a key) is refused rather than written.
    const bool valid = m_writable && !section.isEmpty() && isLatin1Without(section, "]\r\n")
        && !key.isEmpty() && key.trimmed() == key && isLatin1Without(key, "=\r\n")
        && !key.startsWith(QLatin1Char(';')) && !key.startsWith(QLatin1Char('['))
        && isLatin1Without(value, "\r\n");
    if (!valid)
        failWrite();

    const Eol eol = !m_lines.isEmpty() && m_lines.front().eol != Eol::None ? m_lines.front().eol : Eol::CrLf;
    // Each change remembers how to take itself back, so a failed write leaves
    // the object matching the file without copying every line first.
    std::function<void()> undo;
    const Range range = findSection(section);
    if (range.header < 0) {
        const qsizetype size = m_lines.size();
        const Eol lastEol = m_lines.isEmpty() ? Eol::None : m_lines.back().eol;
        if (!m_lines.isEmpty() && m_lines.back().eol == Eol::None)
            m_lines.back().eol = eol;
        m_lines.append(makeLine('[' + section.toLatin1() + ']', eol));
        m_lines.append(makeLine(key.toLatin1() + '=' + value.toLatin1(), eol));
        undo = [this, size, lastEol] {
            m_lines.resize(size);
            if (!m_lines.isEmpty())
                m_lines.back().eol = lastEol;
        };
    } else if (const int index = findKey(range, key); index >= 0) {
        Line &line = m_lines[index];
        undo = [this, index, text = line.text] { m_lines[index].text = text; };
        line.text = line.name + '=' + value.toLatin1();
    } else {
        // After the section's last non-blank line, so blank separators stay
        // between sections.
        int after = range.header;
        for (int i = range.header + 1; i < range.end; ++i) {
            const QByteArray &text = m_lines.at(i).text;
            if (std::any_of(text.begin(), text.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); }))
                after = i;
        }
        undo = [this, after, afterEol = m_lines.at(after).eol] {
            m_lines.removeAt(after + 1);
            m_lines[after].eol = afterEol;
        };
        if (m_lines.at(after).eol == Eol::None)
            m_lines[after].eol = eol;
        m_lines.insert(after + 1, makeLine(key.toLatin1() + '=' + value.toLatin1(), eol));
    }
    if (m_deferred)
        return;
    if (!commit()) {
        undo();
        failWrite();
    }
}

void IniFile::deleteKeys(const QString &section, const QStringList &keys) noexcept
{
    try {
        const Range range = findSection(section);
        if (range.header < 0 || keys.isEmpty())
            return;
        QSet<QString> wanted;
        for (const QString &key : keys)
            wanted.insert(key.toCaseFolded());
        QList<Line> kept;
        kept.reserve(m_lines.size());
        for (int i = 0; i < m_lines.size(); ++i) {
            const Line &line = m_lines.at(i);
            const bool drop = i > range.header && i < range.end && line.kind == Kind::Key
                && wanted.contains(QString::fromLatin1(line.name).toCaseFolded());
            if (!drop)
                kept.append(m_lines.at(i));
        }
        if (kept.size() == m_lines.size())
            return;
        if (!m_writable)
            return;
        const QList<Line> before = std::exchange(m_lines, std::move(kept));
        if (m_deferred)
            return;
        if (!commit())
            m_lines = before;
    } catch (...) {
        // Deleting is best effort by contract: the keys just stay.
    }
}

void IniFile::deleteKey(const QString &section, const QString &key) noexcept
{
    deleteKeys(section, {key});
}

QByteArray IniFile::serialize() const
{
    qsizetype size = 0;
    for (const Line &line : m_lines)
        size += line.text.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const Line &line : m_lines) {
        out += line.text;
        if (line.eol == Eol::CrLf)
            out += "\r\n";
        else if (line.eol == Eol::Lf)
            out += '\n';
    }
    return out;
}

bool IniFile::commit() const
{
    const QByteArray data = serialize();
    return data.size() <= MaxFileSize && replaceFileAtomically(m_fileName, data);
}

void IniFile::beginUpdate()
{
    if (m_deferred)
        return;
    m_deferred = true;
    m_beforeUpdate = m_lines;
}

void IniFile::commitUpdate()
{
    if (!m_deferred)
        return;
    m_deferred = false;
    const bool ok = m_writable && commit();
    if (!ok)
        m_lines = std::move(m_beforeUpdate);
    m_beforeUpdate.clear();
    if (!ok)
        failWrite();
}

void IniFile::failWrite() const
{
    throw EIniFileException(QStringLiteral("Unable to write to ") + m_fileName);
}

void IniFile::setBeforeRenameHook(std::function<void(const QString &)> hook)
{
    beforeRenameHook() = std::move(hook);
}
