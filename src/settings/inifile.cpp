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
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

std::function<void(const QString &)> &beforeRenameHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

bool sameName(QByteArrayView stored, const QString &wanted)
{
    return QLatin1String(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Where a name lies within its line, for lines that keep only a view.
struct NameSpan
{
    qsizetype start = 0;
    qsizetype size = 0;
};

NameSpan spanOf(QByteArrayView line, QByteArrayView part)
{
    return {part.data() - line.data(), part.size()};
}

// Views keep the classification of large files free of copies.
bool parseSectionHeader(QByteArrayView line, NameSpan *name)
{
    const QByteArrayView t = line.trimmed();
    if (!t.startsWith('['))
        return false;
    const qsizetype close = t.indexOf(']');
    *name = spanOf(line, t.sliced(1, (close < 0 ? t.size() : close) - 1).trimmed());
    return true;
}

// A key line is "name=value"; comment lines (";") and lines without "=" are
// kept in the file but are no keys.
bool parseKeyLine(QByteArrayView line, NameSpan *name, QByteArray *value)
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
    if (name)
        *name = spanOf(line, key);
    if (value)
        *value = t.sliced(eq + 1).trimmed().toByteArray();
    return true;
}

bool isBlank(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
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

// Closes a descriptor on every way out.
class Fd final
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    // Closes now, reporting what close() says (a delayed write error).
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// The file that a write through the path reaches: every link of a chain is
// followed, a relative one from its own folder. A dangling link gives the
// path it points at, which the write then creates. A loop, or a chain longer
// than the system itself would follow, gives nothing.
std::optional<QByteArray> finalTarget(QByteArray path)
{
    constexpr int MaxLinks = 40; // Linux's own limit for one path
    for (int links = 0; links <= MaxLinks; ++links) {
        struct stat st = {};
        if (::lstat(path.constData(), &st) != 0)
            return errno == ENOENT ? std::optional<QByteArray>(path) : std::nullopt;
        if (!S_ISLNK(st.st_mode))
            return path;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), link.data(), static_cast<size_t>(link.size()));
        if (n <= 0 || n >= link.size())
            return std::nullopt;
        link.truncate(n);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    return std::nullopt;
}

bool writeAllAt(int fd, const char *data, qsizetype size, off_t offset)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

enum class Replaced { Done, Failed, NotHere };

// The whole new content goes to a fresh file beside the target, is synced,
// and only then replaces the target in one rename: readers and a crash see
// either the old file or the new one, never a mixture. NotHere: this road is
// closed (no new file in the folder, an owner the replacement cannot keep, a
// rename refused) and nothing has changed.
Replaced replaceAtomically(const QByteArray &target, const struct stat *existing, const QByteArray &data)
{
    const QByteArray dir = folderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    static std::atomic<unsigned> counter{0};
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + "/." + base + ".tmp" + QByteArray::number(::getpid()) + '.' + QByteArray::number(counter++);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            return Replaced::NotHere;
    }
    if (fd < 0)
        return Replaced::NotHere;
    Fd file(fd);
    const auto drop = [&temp] { ::unlink(temp.constData()); };

    if (existing) {
        // The replacement must look like the file it replaces: its mode, its
        // owner and its group. Where they cannot be kept, this is no road.
        struct stat st = {};
        if (::fchmod(fd, existing->st_mode & 07777) != 0
            || (::fchown(fd, existing->st_uid, existing->st_gid) != 0
                && (::fstat(fd, &st) != 0 || st.st_uid != existing->st_uid || st.st_gid != existing->st_gid))) {
            drop();
            return Replaced::NotHere;
        }
    }
    // From here on a failure is the disk's, which no other road would escape.
    if (!writeAllAt(fd, data.constData(), data.size(), 0) || ::fsync(fd) != 0 || !file.close()) {
        drop();
        return Replaced::Failed;
    }
    if (beforeRenameHook())
        beforeRenameHook()(QFile::decodeName(temp));
    if (::rename(temp.constData(), target.constData()) != 0) {
        drop();
        return Replaced::NotHere;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const Fd folder(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    removeStaleTemporaries(dir, base);
    return Replaced::Done;
}

// The road for a file that can be written but not replaced. Room for the new
// content is taken first, so a full disk fails before a byte changes. The new
// content then goes over the old in one write, padded with line ends to the
// old length, and only then is the file cut to size and synced: a process
// killed between the steps leaves the new content whole, followed by blank
// lines. What this road cannot promise: a write that the system carries out
// in several steps (a file larger than a memory page) can be cut by a kill
// half way, and a power cut before the sync can leave any mixture.
bool writeInPlace(int fd, qint64 oldSize, const QByteArray &data)
{
    if (data.size() > oldSize && ::posix_fallocate(fd, 0, data.size()) != 0)
        return false;
    QByteArray padded = data;
    if (oldSize > data.size())
        padded.append(static_cast<qsizetype>(oldSize - data.size()), '\n');
    return writeAllAt(fd, padded.constData(), padded.size(), 0) && ::ftruncate(fd, data.size()) == 0
        && ::fsync(fd) == 0;
}

// Writes the whole content where a write through fileName would land.
bool writeSettingsFile(const QString &fileName, const QByteArray &data)
{
    const std::optional<QByteArray> target = finalTarget(QFile::encodeName(fileName));
    if (!target || target->endsWith('/'))
        return false;
    struct stat st = {};
    if (::lstat(target->constData(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        // A new file: only the temporary road makes one.
        return replaceAtomically(*target, nullptr, data) == Replaced::Done;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    // Whether this process may write the file is the system's answer to an
    // open for writing: the mode, ACLs, a read-only mount, an immutable file,
    // and root's right to write any file all count as they would for any
    // other program.
    const Fd file(::open(target->constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Replacing a file with several names would cut it off from the others.
    if (st.st_nlink == 1) {
        switch (replaceAtomically(*target, &st, data)) {
        case Replaced::Done:
            return true;
        case Replaced::Failed:
            return false;
        case Replaced::NotHere:
            break;
        }
    }
    return writeInPlace(file.get(), st.st_size, data);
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

    // An editor's UTF-8 byte order mark is no part of the first line; it is
    // written back in front of everything.
    qsizetype start = 0;
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_byteOrderMark = true;
        start = 3;
    }
    m_data = std::move(data);
    const char *const bytes = m_data.constData();
    while (start < m_data.size()) {
        const qsizetype nl = m_data.indexOf('\n', start);
        qsizetype end = nl < 0 ? m_data.size() : nl;
        Eol eol = nl < 0 ? Eol::None : Eol::Lf;
        if (nl >= 0 && end > start && bytes[end - 1] == '\r') {
            --end;
            eol = Eol::CrLf;
        }
        Line line = makeLine(QByteArray::fromRawData(bytes + start, end - start), eol);
        if (line.kind == Kind::Blank && !m_lines.isEmpty() && m_lines.back().kind == Kind::Blank) {
            // Still a view: the run grows to end where this line ends.
            Line &run = m_lines.back();
            const char *from = run.text.constData();
            run.text = QByteArray::fromRawData(from, bytes + end - from);
            run.eol = eol;
        } else {
            m_lines.append(std::move(line));
        }
        start = nl < 0 ? m_data.size() : nl + 1;
    }
}

IniFile::Line IniFile::makeLine(QByteArray text, Eol eol)
{
    Line line;
    NameSpan name;
    if (parseSectionHeader(text, &name))
        line.kind = Kind::Section;
    else if (parseKeyLine(text, &name, nullptr))
        line.kind = Kind::Key;
    else
        line.kind = isBlank(text) ? Kind::Blank : Kind::Other;
    line.nameStart = static_cast<quint32>(name.start);
    line.nameSize = static_cast<quint32>(name.size);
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
        if (sameName(line.name(), section))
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
        if (line.kind == Kind::Key && sameName(line.name(), key))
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
            keys.append(QString::fromLatin1(m_lines.at(i).name().toByteArray()));
    }
    return keys;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> entries;
    const Range range = findSection(section);
    NameSpan name;
    QByteArray value;
    for (int i = range.header + 1; i < range.end; ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Kind::Key && parseKeyLine(line.text, &name, &value))
            entries.append({QString::fromLatin1(line.name().toByteArray()), unquote(value)});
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
    QByteArray value;
    parseKeyLine(m_lines.at(index).text, nullptr, &value);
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
        undo = [this, index, saved = line] { m_lines[index] = saved; };
        line = makeLine(line.name().toByteArray() + '=' + value.toLatin1(), line.eol);
    } else {
        // After the section's last non-blank line, so blank separators stay
        // between sections.
        int after = range.header;
        for (int i = range.header + 1; i < range.end; ++i) {
            if (m_lines.at(i).kind != Kind::Blank)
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
                && wanted.contains(QString::fromLatin1(line.name().toByteArray()).toCaseFolded());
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
    qsizetype size = m_byteOrderMark ? 3 : 0;
    for (const Line &line : m_lines)
        size += line.text.size() + 2;
    QByteArray out;
    out.reserve(size);
    if (m_byteOrderMark)
        out += "\xEF\xBB\xBF";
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
    return data.size() <= MaxFileSize && writeSettingsFile(m_fileName, data);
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
