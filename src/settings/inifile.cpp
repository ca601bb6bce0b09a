#include "inifile.h"

#include "exception.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <utility>

namespace {

std::function<void(const QByteArray &)> &beforeRenameHook()
{
    static std::function<void(const QByteArray &)> hook;
    return hook;
}

bool sameName(QByteArrayView stored, const QString &wanted)
{
    return QLatin1String(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

QString folded(QByteArrayView latin1)
{
    return QString::fromLatin1(latin1).toCaseFolded();
}

// A section header is "[name]" after optional blanks; an unclosed one runs to
// the end of the line.
bool parseSectionHeader(QByteArrayView line, QByteArrayView *name)
{
    const QByteArrayView t = line.trimmed();
    if (!t.startsWith('['))
        return false;
    const qsizetype close = t.indexOf(']');
    if (name)
        *name = t.sliced(1, (close < 0 ? t.size() : close) - 1).trimmed();
    return true;
}

// A key line is "name=value"; comment lines (";") and lines without "=" are
// kept in the file but are no keys.
bool parseKeyLine(QByteArrayView line, QByteArrayView *name, QByteArrayView *value)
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
        *name = key;
    if (value)
        *value = t.sliced(eq + 1).trimmed();
    return true;
}

bool isBlank(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

QString unquote(QByteArrayView value)
{
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '\'' || first == '"') && value.back() == first)
            return QString::fromLatin1(value.sliced(1, value.size() - 2));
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

using Pieces = std::vector<QByteArrayView>;

qsizetype totalSize(const Pieces &pieces)
{
    qsizetype size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    return size;
}

// The temporary file of a writer that died before its rename would stay for
// good; the next writer removes those whose process is gone.
void removeStaleTemporaries(const QByteArray &dir, const QByteArray &base)
{
    const QByteArray prefix = '.' + base + ".tmp";
    DIR *folder = ::opendir(dir.constData());
    if (!folder)
        return;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const QByteArrayView rest = name.sliced(prefix.size());
        const qsizetype dot = rest.indexOf('.');
        bool ok = false;
        const qint64 pid = dot > 0 ? rest.first(dot).toLongLong(&ok) : 0;
        if (!ok || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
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

// Writes the pieces one after the other from the offset, with as few system
// calls as the system allows: one, for pieces that fit its vector limit.
bool writeAllAt(int fd, const Pieces &pieces, off_t offset)
{
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    for (const QByteArrayView piece : pieces) {
        if (!piece.isEmpty())
            vectors.push_back({const_cast<char *>(piece.data()), static_cast<size_t>(piece.size())});
    }
    size_t first = 0;
    while (first < vectors.size()) {
        const int count = static_cast<int>(std::min<size_t>(vectors.size() - first, IOV_MAX));
        const ssize_t n = ::pwritev(fd, vectors.data() + first, count, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        offset += n;
        // Skip what went out; a piece cut half way resumes where it stopped.
        size_t done = static_cast<size_t>(n);
        while (first < vectors.size() && done >= vectors[first].iov_len)
            done -= vectors[first++].iov_len;
        if (done > 0) {
            vectors[first].iov_base = static_cast<char *>(vectors[first].iov_base) + done;
            vectors[first].iov_len -= done;
        }
    }
    return true;
}

// The names of a file's extended attributes, each ended by a NUL; empty where
// the file system keeps none.
std::optional<QByteArray> attributeNames(int fd)
{
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
        QByteArray names(size, Qt::Uninitialized);
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, names.data(), static_cast<size_t>(size));
        if (got >= 0) {
            names.truncate(got);
            return names;
        }
        if (errno != ERANGE) // ERANGE: the list grew meanwhile
            return std::nullopt;
    }
}

QList<QByteArrayView> splitNames(const QByteArray &names)
{
    QList<QByteArrayView> list;
    for (qsizetype at = 0; at < names.size();) {
        const qsizetype end = names.indexOf('\0', at);
        const qsizetype stop = end < 0 ? names.size() : end;
        if (stop > at)
            list.append(QByteArrayView(names).sliced(at, stop - at));
        at = stop + 1;
    }
    return list;
}

// Gives the new file exactly the extended attributes of the old one: the
// POSIX ACL (system.posix_acl_access) is one of them. Those the folder's
// default ACL gave the new file go, unless the old one has them too. False
// when one cannot be copied, as user.* on some file systems, or trusted.*
// and security.* for an ordinary user.
bool copyAttributes(int from, int to)
{
    const std::optional<QByteArray> names = attributeNames(from);
    const std::optional<QByteArray> present = attributeNames(to);
    if (!names || !present)
        return false;
    const QList<QByteArrayView> wanted = splitNames(*names);
    for (const QByteArrayView name : splitNames(*present)) {
        if (!wanted.contains(name) && ::fremovexattr(to, name.toByteArray().constData()) != 0)
            return false;
    }
    for (const QByteArrayView name : wanted) {
        const QByteArray key = name.toByteArray();
        const ssize_t size = ::fgetxattr(from, key.constData(), nullptr, 0);
        if (size < 0)
            return false;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t got = size == 0 ? 0 : ::fgetxattr(from, key.constData(), value.data(), static_cast<size_t>(size));
        if (got != size || ::fsetxattr(to, key.constData(), value.constData(), static_cast<size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

enum class Replaced { Done, Failed, NotHere };

// The whole new content goes to a fresh file beside the target, is synced,
// and only then replaces the target in one rename: readers and a crash see
// either the old file or the new one, never a mixture. NotHere: this road is
// closed (no new file in the folder, an owner, group or attribute the
// replacement cannot keep, a rename refused) and nothing has changed.
Replaced replaceAtomically(const QByteArray &target, int existing, const struct stat *old, const Pieces &data)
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

    if (old) {
        // The replacement must look like the file it replaces: owner and group
        // first (a change of owner clears the set-id bits), then the
        // attributes, then the mode. Where one cannot be kept, this is no road.
        struct stat st = {};
        if ((::fchown(fd, old->st_uid, old->st_gid) != 0
             && (::fstat(fd, &st) != 0 || st.st_uid != old->st_uid || st.st_gid != old->st_gid))
            || !copyAttributes(existing, fd) || ::fchmod(fd, old->st_mode & 07777) != 0) {
            drop();
            return Replaced::NotHere;
        }
    }
    // From here on a failure is the disk's, which no other road would escape.
    if (!writeAllAt(fd, data, 0) || ::fsync(fd) != 0 || !file.close()) {
        drop();
        return Replaced::Failed;
    }
    if (beforeRenameHook())
        beforeRenameHook()(temp);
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
bool writeInPlace(int fd, qint64 oldSize, Pieces data)
{
    const qsizetype size = totalSize(data);
    if (size > oldSize && ::posix_fallocate(fd, 0, size) != 0)
        return false;
    QByteArray padding;
    if (oldSize > size) {
        padding = QByteArray(static_cast<qsizetype>(oldSize - size), '\n');
        data.push_back(padding);
    }
    return writeAllAt(fd, data, 0) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
}

// Writes the whole content where a write through the path would land.
bool writeSettingsFile(const QByteArray &path, const Pieces &data)
{
    const std::optional<QByteArray> target = finalTarget(path);
    if (!target || target->isEmpty() || target->endsWith('/'))
        return false;
    struct stat st = {};
    if (::lstat(target->constData(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        // A new file: only the temporary road makes one.
        return replaceAtomically(*target, -1, nullptr, data) == Replaced::Done;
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
        switch (replaceAtomically(*target, file.get(), &st, data)) {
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

// The whole file: empty when it does not exist; nothing when it exists but
// cannot be read whole (no regular file, larger than the limit, a failed
// read), so that it is never overwritten with only what was read of it.
std::optional<QByteArray> readWholeFile(const QByteArray &path)
{
    // Non-blocking, so that a FIFO in the file's place cannot hang us.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return QByteArray();
        return std::nullopt;
    }
    struct stat st = {};
    QByteArray data;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= IniFile::MaxFileSize;
    if (ok) {
        data.resize(static_cast<qsizetype>(st.st_size) + 1);
        qsizetype got = 0;
        while (ok) {
            if (got == data.size()) {
                // The file grew while we read it; past the limit it is refused.
                if (data.size() > IniFile::MaxFileSize) {
                    ok = false;
                    break;
                }
                data.resize(std::min<qsizetype>(data.size() * 2, IniFile::MaxFileSize + 1));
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
    if (!ok)
        return std::nullopt;
    return data;
}

// The offsets of the section header lines ("[" first after blanks), in file
// order, for the lines from `start` on.
std::vector<quint32> sectionHeaders(const QByteArray &data, qsizetype start)
{
    std::vector<quint32> sections;
    const char *const bytes = data.constData();
    const qsizetype size = data.size();
    for (qsizetype at = start; at < size;) {
        const void *nl = std::memchr(bytes + at, '\n', static_cast<size_t>(size - at));
        const qsizetype end = nl ? static_cast<const char *>(nl) - bytes : size;
        qsizetype first = at;
        while (first < end && std::isspace(static_cast<unsigned char>(bytes[first])))
            ++first;
        if (first < end && bytes[first] == '[')
            sections.push_back(static_cast<quint32>(at));
        at = end + 1;
    }
    return sections;
}

} // namespace

IniFile::IniFile(const QByteArray &path)
    : m_path(path)
{
    std::optional<QByteArray> data = path.isEmpty() ? std::nullopt : readWholeFile(path);
    // A UTF-16 file (either byte order; UTF-32 begins like one) would read as
    // junk and take 8-bit lines as junk: it is left as it is.
    if (!data || data->startsWith("\xFF\xFE") || data->startsWith("\xFE\xFF")) {
        m_writable = false;
        return;
    }

    // An editor's UTF-8 byte order mark is no part of the first line; it
    // stays in front of everything.
    if (data->startsWith("\xEF\xBB\xBF"))
        m_start = 3;
    m_data = std::move(*data);
    m_sections = sectionHeaders(m_data, m_start);
}

QString IniFile::displayPath() const
{
    return QFile::decodeName(m_path);
}

QByteArrayView IniFile::lineAt(qsizetype offset, qsizetype *next) const
{
    const qsizetype size = m_data.size();
    const char *const bytes = m_data.constData();
    const void *nl = std::memchr(bytes + offset, '\n', static_cast<size_t>(size - offset));
    qsizetype end = nl ? static_cast<const char *>(nl) - bytes : size;
    *next = nl ? end + 1 : size;
    if (nl && end > offset && bytes[end - 1] == '\r')
        --end;
    return QByteArrayView(bytes + offset, end - offset);
}

IniFile::Section IniFile::findSection(const QString &name) const
{
    for (size_t i = 0; i < m_sections.size(); ++i) {
        Section section;
        section.header = m_sections[i];
        QByteArrayView found;
        if (!parseSectionHeader(lineAt(section.header, &section.body), &found) || !sameName(found, name))
            continue;
        section.end = i + 1 < m_sections.size() ? qsizetype(m_sections[i + 1]) : m_data.size();
        return section;
    }
    return {};
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    const Section range = findSection(section);
    QByteArrayView name;
    for (qsizetype at = range.body, next = 0; range.header >= 0 && at < range.end; at = next) {
        if (parseKeyLine(lineAt(at, &next), &name, nullptr))
            keys.append(QString::fromLatin1(name));
    }
    return keys;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> entries;
    const Section range = findSection(section);
    QByteArrayView name;
    QByteArrayView value;
    for (qsizetype at = range.body, next = 0; range.header >= 0 && at < range.end; at = next) {
        if (parseKeyLine(lineAt(at, &next), &name, &value))
            entries.append({QString::fromLatin1(name), unquote(value)});
    }
    return entries;
}

IniFile::SectionChanges &IniFile::changesOf(const QString &section)
{
    for (SectionChanges &changes : m_changes) {
        if (changes.name.compare(section, Qt::CaseInsensitive) == 0)
            return changes;
    }
    m_changes.push_back({section, {}, {}});
    return m_changes.back();
}

IniFile::KeyChange &IniFile::SectionChanges::changeOf(const QString &key)
{
    const QString name = key.toCaseFolded();
    auto found = byFoldedKey.constFind(name);
    if (found == byFoldedKey.cend()) {
        found = byFoldedKey.insert(name, keys.size());
        keys.push_back({key, {}, false, false});
    }
    return keys[*found];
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
    KeyChange &change = changesOf(section).changeOf(key);
    // A key added twice keeps the spelling of its first write.
    if (!change.write)
        change.key = key;
    change.write = true;
    change.value = value.toLatin1();
}

void IniFile::deleteKeys(const QString &section, const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    SectionChanges &changes = changesOf(section);
    for (const QString &key : keys) {
        KeyChange &change = changes.changeOf(key);
        change.write = false;
        change.deleteAll = true;
        change.value.clear();
    }
}

QByteArray IniFile::newLineEnd() const
{
    qsizetype next = 0;
    const QByteArrayView first = lineAt(m_start, &next);
    const qsizetype eol = next - (first.data() - m_data.constData()) - first.size();
    if (eol == 2)
        return "\r\n";
    return eol == 1 ? "\n" : "\r\n";
}

// The bytes that replace the stretch of an existing section that the changes
// touch: its changed lines, the lines between them as they are, and the added
// keys after its last line that is not blank and stays. Lines outside the
// stretch stay where they are.
IniFile::Splice IniFile::rebuild(const SectionChanges &changes) const
{
    const Section range = findSection(changes.name);
    const QByteArray eol = newLineEnd();
    std::vector<Splice> edits;
    std::vector<bool> written(changes.keys.size(), false);
    qsizetype insertAt = range.body;
    // A line without its line end, the file's last, gets one before what follows it.
    const auto lacksLineEnd = [this](qsizetype next) { return next == m_data.size() && !m_data.endsWith('\n'); };
    bool insertNeedsEol = lacksLineEnd(range.body);
    QByteArrayView name;
    for (qsizetype at = range.body, next = 0; at < range.end; at = next) {
        const QByteArrayView line = lineAt(at, &next);
        const KeyChange *change = nullptr;
        qsizetype index = -1;
        if (parseKeyLine(line, &name, nullptr)) {
            const auto found = changes.byFoldedKey.constFind(folded(name));
            if (found != changes.byFoldedKey.cend()) {
                index = qsizetype(*found);
                change = &changes.keys[*found];
            }
        }
        const bool deleted = change && change->deleteAll;
        // A deleted line is no line of the saved section: added keys go after
        // the last one that stays, not after the blank lines that preceded it.
        if (!isBlank(line) && !deleted) {
            insertAt = next;
            insertNeedsEol = lacksLineEnd(next);
        }
        if (deleted) {
            edits.push_back({at, next, {}});
        } else if (change && change->write && !written[size_t(index)]) {
            written[size_t(index)] = true;
            edits.push_back({at, at + line.size(), name.toByteArray() + '=' + change->value});
        }
    }
    QByteArray added;
    for (size_t i = 0; i < changes.keys.size(); ++i) {
        const KeyChange &change = changes.keys[i];
        if (change.write && !written[i])
            added += change.key.toLatin1() + '=' + change.value + eol;
    }
    if (!added.isEmpty()) {
        // In file order: before the deletions of lines further on.
        const auto later = std::find_if(edits.begin(), edits.end(), [insertAt](const Splice &e) { return e.from >= insertAt; });
        edits.insert(later, {insertAt, insertAt, (insertNeedsEol ? eol : QByteArray()) + added});
    }
    if (edits.empty())
        return {range.end, range.end, {}};

    Splice whole{edits.front().from, edits.back().to, {}};
    qsizetype at = whole.from;
    for (const Splice &edit : edits) {
        whole.bytes += QByteArrayView(m_data).sliced(at, edit.from - at);
        whole.bytes += edit.bytes;
        at = edit.to;
    }
    return whole;
}

void IniFile::save()
{
    if (!m_writable)
        failWrite();
    std::vector<Splice> splices;
    QByteArray tail; // the sections that are new, at the end of the file
    const QByteArray eol = newLineEnd();
    for (const SectionChanges &changes : m_changes) {
        if (findSection(changes.name).header >= 0) {
            splices.push_back(rebuild(changes));
            continue;
        }
        QByteArray lines;
        for (const KeyChange &change : changes.keys) {
            if (change.write)
                lines += change.key.toLatin1() + '=' + change.value + eol;
        }
        if (!lines.isEmpty())
            tail += '[' + changes.name.toLatin1() + ']' + eol + lines;
    }
    std::sort(splices.begin(), splices.end(), [](const Splice &a, const Splice &b) { return a.from < b.from; });

    Pieces pieces;
    qsizetype at = 0;
    for (const Splice &splice : splices) {
        pieces.push_back(QByteArrayView(m_data).sliced(at, splice.from - at));
        pieces.push_back(splice.bytes);
        at = splice.to;
    }
    pieces.push_back(QByteArrayView(m_data).sliced(at));
    if (!tail.isEmpty()) {
        // The last line so far gets its line end before a new section follows it.
        const auto last = std::find_if(pieces.rbegin(), pieces.rend(), [](QByteArrayView p) { return !p.isEmpty(); });
        if (last != pieces.rend() && last->back() != '\n' && totalSize(pieces) > m_start)
            tail.prepend(eol);
        pieces.push_back(tail);
    }
    if (totalSize(pieces) > MaxFileSize || !writeSettingsFile(m_path, pieces))
        failWrite();
}

void IniFile::failWrite() const
{
    throw EIniFileException(QStringLiteral("Unable to write to ") + displayPath());
}

void IniFile::setBeforeRenameHook(std::function<void(const QByteArray &)> hook)
{
    beforeRenameHook() = std::move(hook);
}
