/*
 * Checks IniFile end to end against real files in a temporary folder: reading sections, writing
 * and deleting keys that are held until save(), and how a save lands on disk. Each test lays down
 * raw bytes with writeBytes, drives IniFile either directly through writeOne and saveError or in a
 * child process through writeAsUser, and then compares the exact bytes, inode, mode, owner,
 * extended attributes and leftover files. Data-driven tests pair a _data slot, which fills QTest
 * rows, with a test slot that fetches those columns by name. init() removes the shared target file
 * before every test and row, so no case sees a file left by an earlier one.
 */
#include "exception.h"
#include "inifile.h"
#include "settingsfile.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using Entries = QList<QPair<QString, QString>>;

namespace {

// IniFile takes its path as bytes; QFile::encodeName gives the local file-name encoding, the same
// conversion the other helpers use before their system calls.
QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// Saves what the object holds; the failure's message, or "<written>".
QString saveError(IniFile &ini)
{
    // Only EIniFileException is caught, so any other exception leaves the test function and fails
    // it instead of turning into a compared message.
    try {
        ini.save();
    } catch (const EIniFileException &e) {
        return e.message();
    }
    // This marker differs from every "Unable to write to" message the tests expect, so a
    // comparison shows at once which way the save went.
    return QStringLiteral("<written>");
}

// The program's road for one key: load, change, save.
QString writeOne(const QString &path, const QString &section, const QString &key, const QString &value)
{
    // The constructor sits outside the try, so anything it throws leaves writeOne instead of
    // becoming the returned message.
    IniFile ini(bytesOf(path));
    try {
        // A refusal by writeString returns its message here, and the save is then never attempted.
        ini.writeString(section, key, value);
    } catch (const EIniFileException &e) {
        return e.message();
    }
    return saveError(ini);
}

// The value of the key's first occurrence as a fresh load reads it; "<none>"
// when the key is missing.
QString valueOf(const QString &path, const QString &section, const QString &key)
{
    // A fresh IniFile loads the file from disk, so this checks what the save wrote and not what
    // the writing object still holds; only the first case-insensitive match counts.
    for (const auto &[name, value] : IniFile(bytesOf(path)).readSectionValues(section)) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QStringLiteral("<none>");
}

// Everything in the folder apart from the names given: a failed or
// interrupted write must not leave stray files behind.
QStringList strayFiles(const QString &dir, const QStringList &known)
{
    // Hidden is needed because the temporary file a save uses starts with a dot (see
    // crashBeforeRenameLeavesFileWhole); System also lists broken symbolic links, which would
    // otherwise go unseen.
    QStringList all = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : known)
        all.removeAll(name);
    return all;
}

// Makes one write in another process, as an ordinary user: as root, with the
// unprivileged user id 65534 through setpriv; otherwise as ourselves. A size
// limit stands for a full disk (the child inherits it). Returns what the
// writer printed: "written" or the failure's message.
QString writeAsUser(const QString &file, const QString &section, const QString &key, const QString &value,
                    int sizeLimit = 0)
{
    const QStringList args = {file, section, key, value};
    QProcess writer;
    // The current limit is saved so that the parent goes back to it once the child has started.
    struct rlimit saved = {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; while the
    // signal is ignored, an oversized write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // A sizeLimit of zero leaves the limit as it was.
    if (sizeLimit > 0) {
        struct rlimit limited = saved;
        // Only the soft limit is lowered, so it can be raised back below without any privilege.
        limited.rlim_cur = rlim_t(sizeLimit);
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // As root, setpriv switches to uid and gid 65534 and clears the supplementary groups before
    // running the helper, so permission bits are checked as for an ordinary user. Otherwise the
    // helper runs with the test's own ids.
    if (::geteuid() == 0) {
        writer.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                            QStringLiteral("--clear-groups"), QStringLiteral(INI_WRITE)}
                                                    + args);
    } else {
        writer.start(QStringLiteral(INI_WRITE), args);
    }
    // The lowered limit only has to be in place while the child is created; the parent's limit and
    // signal disposition are restored before the wait.
    const bool started = writer.waitForStarted(10000);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The helper exits 0 and prints the message even when the save is refused, so a refusal comes
    // back as text. Only a failed start, a timeout, a crash or a nonzero exit (2 for bad usage)
    // gives this marker, which never equals "written".
    if (!started || !writer.waitForFinished(30000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0)
        return QStringLiteral("<writer failed: %1>").arg(QString::fromLocal8Bit(writer.readAllStandardError()));
    // trimmed removes the line end that puts adds after the message.
    return QString::fromLocal8Bit(writer.readAllStandardOutput()).trimmed();
}

// Every extended attribute of the file with its value: the ACL is the one
// named system.posix_acl_access.
QMap<QByteArray, QByteArray> attributesOf(const QString &path)
{
    QMap<QByteArray, QByteArray> attributes;
    const QByteArray file = QFile::encodeName(path);
    // A fixed 64 KiB buffer holds the name list; listxattr returns the length it used or -1, and
    // -1 is clamped to an empty list.
    QByteArray names(65536, '\0');
    const ssize_t size = ::listxattr(file.constData(), names.data(), size_t(names.size()));
    // The names are stored back to back, each ended by a NUL, so splitting on '\0' leaves an empty
    // piece after the last one; that piece is skipped.
    for (const QByteArray &name : names.left(size < 0 ? 0 : size).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t got = ::getxattr(file.constData(), name.constData(), value.data(), size_t(value.size()));
        // A failed getxattr stores an empty value instead of dropping the name, so the map still
        // lists every name that listxattr reported.
        attributes.insert(name, value.left(got < 0 ? 0 : got));
    }
    return attributes;
}

// Flags 0 create the attribute or replace it; false means setxattr failed, which the caller uses
// to skip when user.* attributes are not supported.
bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// Runs the setfacl tool and waits for it; only exit code 0 counts as success, so a tool that
// cannot start (execute returns -2) fails too.
bool setfacl(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("setfacl"), args) == 0;
}

} // namespace

// QtTest runs each private slot as a test, calls init() before every test and row, and runs a slot
// once for each row its _data slot adds.
class TestIniFile final : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole run and removed when the object is destroyed; tests that change folder
    // permissions or build links make their own QTemporaryDir.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Veltrano.ini")); }

private Q_SLOTS:
    // Runs before every test function and row: a file left behind would change what the next load
    // reads.
    void init()
    {
        // If the temporary folder could not be created, every test stops here.
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }

    // Each row gives the raw bytes of the file and the exact pairs readSectionValues must return
    // for the section, in file order.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Entries>("entries");
        const Entries none;
        // An empty byte array means no file is created at all, so this row loads a missing file.
        QTest::newRow("no file") << QByteArray() << none;
        QTest::newRow("other section only") << QByteArray("[Other]\r\nLine0=x\r\n") << none;
        QTest::newRow("keys in file order, quotes removed")
            << QByteArray("[TfVeltrano]\r\nLine1='  Left = 1'\r\nLine0='object a: T'\r\n")
            << Entries{{QStringLiteral("Line1"), QStringLiteral("  Left = 1")},
                       {QStringLiteral("Line0"), QStringLiteral("object a: T")}};
        // Header and key names are trimmed and matched without regard to case, while the returned
        // name keeps the spelling stored in the file.
        QTest::newRow("names without regard to case, blanks around trimmed")
            << QByteArray("[ tfveltrano ]\n  LINE0 =  'a'  \n")
            << Entries{{QStringLiteral("LINE0"), QStringLiteral("a")}};
        // One pair of matching quotes is removed: ''x'' loses only its outer pair. A mismatched
        // 'z" or a lone ' stays as written, and an empty value reads as empty.
        QTest::newRow("one pair of quotes only")
            << QByteArray("[TfVeltrano]\nA=''x''\nB=\"y\"\nC='z\"\nD='\nE=\n")
            << Entries{{QStringLiteral("A"), QStringLiteral("'x'")},
                       {QStringLiteral("B"), QStringLiteral("y")},
                       {QStringLiteral("C"), QStringLiteral("'z\"")},
                       {QStringLiteral("D"), QStringLiteral("'")},
                       {QStringLiteral("E"), QString()}};
        // A line starting with ';', a blank line, a line without '=' and one with an empty name
        // are all skipped. Only the first '=' splits, so K=v=w keeps v=w, and the section ends at
        // the next header.
        QTest::newRow("comments, blank lines and lines without = are no keys")
            << QByteArray("[TfVeltrano]\n;Line0=x\n\njunk\n=nameless\nK=v=w\n[Next]\nL=1\n")
            << Entries{{QStringLiteral("K"), QStringLiteral("v=w")}};
        // Only the first header that matches is read; a later header with the same name is not
        // merged into it.
        QTest::newRow("first section of the name")
            << QByteArray("[TfVeltrano]\nA=1\n[x]\n[TFVELTRANO]\nB=2\n") << Entries{{QStringLiteral("A"), QStringLiteral("1")}};
        QTest::newRow("byte order mark skipped")
            << QByteArray("\xEF\xBB\xBF[TfVeltrano]\r\nA=1\r\n") << Entries{{QStringLiteral("A"), QStringLiteral("1")}};
        // Each byte above 0x7F maps to the code point of the same value.
        QTest::newRow("8-bit bytes read as Latin-1")
            << QByteArray("[TfVeltrano]\nA=\xe9\xff\n") << Entries{{QStringLiteral("A"), QStringLiteral("\u00e9\u00ff")}};
    }
    // Both readers are checked against the same rows: readSection must give exactly the names from
    // readSectionValues, in the same order.
    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(Entries, entries);
        if (!file.isEmpty())
            writeBytes(path(), file);
        const IniFile ini(bytesOf(path()));
        const QString section = QStringLiteral("TfVeltrano");
        QCOMPARE(ini.readSectionValues(section), entries);
        QStringList keys;
        for (const auto &entry : entries)
            keys.append(entry.first);
        QCOMPARE(ini.readSection(section), keys);
    }

    // A write changes its own line and nothing else: other sections, comments,
    // blank lines, line ends and odd bytes stay as they were.
    void writingKeepsTheRest_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        // Without a file, the created file uses CRLF line ends; later rows with no line end to
        // copy show the same default.
        QTest::newRow("new file") << QByteArray() << QStringLiteral("Line0")
                                  << QByteArray("[TfVeltrano]\r\nLine0='v'\r\n");
        // In an existing file the new section goes at the end, in the line-end style the file
        // already uses (LF here). A last line without a line end gets one first, and the bytes
        // \xff\x01 pass through unchanged.
        QTest::newRow("new section after the rest, missing final line end added")
            << QByteArray("[Other]\nkeep=\xff\x01me\n; comment") << QStringLiteral("Line0")
            << QByteArray("[Other]\nkeep=\xff\x01me\n; comment\n[TfVeltrano]\nLine0='v'\n");
        // Section and key are both matched without regard to case. LINE0 replaces "  line0 = 'old'
        // " and keeps the stored spelling line0, but the blanks around the name and value go; the
        // line's CRLF stays.
        QTest::newRow("replace keeps the stored name")
            << QByteArray("[A]\r\nLine0=a\r\n\r\n[tfVELTRANO]\r\n  line0 = 'old'  \r\nX=1\r\n") << QStringLiteral("LINE0")
            << QByteArray("[A]\r\nLine0=a\r\n\r\n[tfVELTRANO]\r\nline0='v'\r\nX=1\r\n");
        // The new key goes right after the section's last non-blank line, so the blank line
        // between sections stays where it was.
        QTest::newRow("new key after the section's last line, before blank lines")
            << QByteArray("[TfVeltrano]\r\nLine0='a'\r\n\r\n[B]\r\nLine1=b\r\n") << QStringLiteral("Line1")
            << QByteArray("[TfVeltrano]\r\nLine0='a'\r\nLine1='v'\r\n\r\n[B]\r\nLine1=b\r\n");
        // Lines holding only spaces or tabs count as blank as well; x=1 at the end keeps its
        // missing line end, because the write does not touch that line.
        QTest::newRow("new key before a run of blank lines")
            << QByteArray("[TfVeltrano]\r\nLine0='a'\r\n \r\n\t\r\n\r\n[B]\r\nx=1") << QStringLiteral("Line1")
            << QByteArray("[TfVeltrano]\r\nLine0='a'\r\nLine1='v'\r\n \r\n\t\r\n\r\n[B]\r\nx=1");
        QTest::newRow("byte order mark kept, section found behind it")
            << QByteArray("\xEF\xBB\xBF[TfVeltrano]\r\nLine0='a'\r\n") << QStringLiteral("Line0")
            << QByteArray("\xEF\xBB\xBF[TfVeltrano]\r\nLine0='v'\r\n");
        // A file holding only a header gets CRLF after it; there is no other line whose line end
        // could be copied.
        QTest::newRow("section without final line end")
            << QByteArray("[TfVeltrano]") << QStringLiteral("Line0") << QByteArray("[TfVeltrano]\r\nLine0='v'\r\n");
        // The lengths 14 and 39 are given because the char* constructor would stop at the first
        // NUL; the reader must carry those bytes through untouched.
        QTest::newRow("NUL bytes elsewhere survive")
            << QByteArray("[Bin]\r\nk=\0\0\x80\r\n", 14) << QStringLiteral("Line0")
            << QByteArray("[Bin]\r\nk=\0\0\x80\r\n[TfVeltrano]\r\nLine0='v'\r\n", 39);
    }
    // The value is written as 'v' with its quotes, so the raw bytes keep the quotes while valueOf,
    // reading them back, gets v without them.
    void writingKeepsTheRest()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            writeBytes(path(), before);
        QCOMPARE(writeOne(path(), QStringLiteral("TfVeltrano"), key, QStringLiteral("'v'")), QStringLiteral("<written>"));
        QCOMPARE(readBytes(path()), after);
        QCOMPARE(valueOf(path(), QStringLiteral("TfVeltrano"), key), QStringLiteral("v"));
        // Only the target may remain in the folder; any temporary file used by the save must be
        // gone.
        QCOMPARE(strayFiles(m_dir.path(), {QStringLiteral("Veltrano.ini")}), QStringList());
    }

    void deleteKeys()
    {
        // Deleting line13 must remove both Line13 and LINE13 in this section, but neither the
        // ;Line13 comment nor Line13 under [Other].
        writeBytes(path(), "[TfVeltrano]\r\nLine13=a\r\n;Line13=comment\r\nLINE13=dup\r\nLine14=b\r\nKeep=c\r\n"
                           "[Other]\r\nLine13=other\r\n");
        IniFile ini(bytesOf(path()));
        // Section and key names are matched here without regard to case.
        ini.deleteKeys(QStringLiteral("tfveltrano"), {QStringLiteral("line13"), QStringLiteral("Line14")});
        // Keys and sections that are not there change nothing.
        ini.deleteKeys(QStringLiteral("TfVeltrano"), {QStringLiteral("Missing")});
        ini.deleteKeys(QStringLiteral("Missing"), {QStringLiteral("Keep")});
        QCOMPARE(saveError(ini), QStringLiteral("<written>"));
        QCOMPARE(readBytes(path()), QByteArray("[TfVeltrano]\r\n;Line13=comment\r\nKeep=c\r\n[Other]\r\nLine13=other\r\n"));
    }

    // Changes land at the save, all in one write, and later ones overrule
    // earlier ones: a key written and then deleted is gone, one deleted and
    // then written is added once. Until the save the file stays as it was.
    void changesInOneSave_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("changes"); // "Section key=value" writes, "Section -key,key" deletes
        QTest::addColumn<QByteArray>("after");
        // B=3 followed by -b: the later delete wins, and the file's own B=2 goes as well, so
        // nothing of the pending write reaches the file.
        QTest::newRow("written, then deleted")
            << QByteArray("[S]\r\nA=1\r\nB=2\r\n") << QStringList{QStringLiteral("S B=3"), QStringLiteral("S -b")}
            << QByteArray("[S]\r\nA=1\r\n");
        // B and b in S are both removed, B in [T] stays, and the B written afterwards is added as
        // a new key after A, not put back in its old place.
        QTest::newRow("deleted, then written: every copy goes, one is added")
            << QByteArray("[S]\r\nB=1\r\nA=1\r\nb=2\r\n\r\n[T]\r\nB=9\r\n")
            << QStringList{QStringLiteral("S -B"), QStringLiteral("S B=3")}
            << QByteArray("[S]\r\nA=1\r\nB=3\r\n\r\n[T]\r\nB=9\r\n");
        // Two writes of the same key, differing only in case, leave one line with the spelling of
        // the first write and the value of the last.
        QTest::newRow("added twice: the last value, the first spelling")
            << QByteArray("[S]\r\nA=1\r\n") << QStringList{QStringLiteral("S New=1"), QStringLiteral("S NEW=2")}
            << QByteArray("[S]\r\nA=1\r\nNew=2\r\n");
        // Only the first matching line is replaced; the later k=2 keeps its value.
        QTest::newRow("only the first of equal keys changes")
            << QByteArray("[S]\r\nK=1\r\nk=2\r\n") << QStringList{QStringLiteral("S k=3")}
            << QByteArray("[S]\r\nK=3\r\nk=2\r\n");
        // A=0 is replaced in place. The new keys C and B follow in the order they were written,
        // after the section's last non-blank line (here the comment) and before the blank line.
        QTest::newRow("added keys in their order, after a comment, before blank lines")
            << QByteArray("[S]\r\nA=1\r\n;note\r\n\r\n[T]\r\n")
            << QStringList{QStringLiteral("S C=3"), QStringLiteral("S B=2"), QStringLiteral("S A=0")}
            << QByteArray("[S]\r\nA=0\r\n;note\r\nC=3\r\nB=2\r\n\r\n[T]\r\n");
        // Once B is deleted, ;note is the last non-blank line left, so C goes after it; the blank
        // lines before and after B both stay, so two follow C.
        QTest::newRow("the section's last key deleted, a key added: before the blank lines")
            << QByteArray("[S]\r\nA=1\r\n;note\r\n\r\nB=2\r\n\r\n[T]\r\nB=2\r\n")
            << QStringList{QStringLiteral("S -B"), QStringLiteral("S C=3")}
            << QByteArray("[S]\r\nA=1\r\n;note\r\nC=3\r\n\r\n\r\n[T]\r\nB=2\r\n");
        // With every key gone, only the header is non-blank, so C follows it directly, and all
        // three blank lines of the section stay.
        QTest::newRow("every key deleted, one added: right after the header")
            << QByteArray("[S]\n\nA=1\n\nB=2\n\n") << QStringList{QStringLiteral("S -A,B"), QStringLiteral("S C=3")}
            << QByteArray("[S]\nC=3\n\n\n\n");
        // Deleting the unterminated last line and adding C leaves C=3 ending in LF, the style of
        // the rest of the file.
        QTest::newRow("last line without line end deleted, a key added")
            << QByteArray("[S]\nA=1\nB=2") << QStringList{QStringLiteral("S -B"), QStringLiteral("S C=3")}
            << QByteArray("[S]\nA=1\nC=3\n");
        // The changed line had no line end; it gets one so that the added key can follow it.
        QTest::newRow("last line without line end changed, a key added")
            << QByteArray("[S]\nA=1") << QStringList{QStringLiteral("S A=2"), QStringLiteral("S B=3")}
            << QByteArray("[S]\nA=2\nB=3\n");
        // New sections are appended in the order they were first written; t matches the new T
        // without regard to case, so z=3 joins it and no third section appears.
        QTest::newRow("new sections in their order")
            << QByteArray("[S]\nA=1") << QStringList{QStringLiteral("T x=1"), QStringLiteral("U y=2"), QStringLiteral("t z=3")}
            << QByteArray("[S]\nA=1\n[T]\nx=1\nz=3\n[U]\ny=2\n");
        // Each change lands at its own section's place, whatever order the changes were made in.
        QTest::newRow("two sections, changed in the other order")
            << QByteArray("[S]\r\nA=1\r\n[T]\r\nB=1\r\n") << QStringList{QStringLiteral("T B=2"), QStringLiteral("S A=2")}
            << QByteArray("[S]\r\nA=2\r\n[T]\r\nB=2\r\n");
        // A delete in a section the file lacks leaves the file byte for byte as it was.
        QTest::newRow("deletes alone make no section")
            << QByteArray("[S]\r\nA=1\r\n") << QStringList{QStringLiteral("T -x")} << QByteArray("[S]\r\nA=1\r\n");
    }
    void changesInOneSave()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, changes);
        QFETCH(QByteArray, after);
        writeBytes(path(), before);
        IniFile ini(bytesOf(path()));
        for (const QString &change : changes) {
            // The section is the text before the first space. The rest is "-key,key" for a delete
            // or "key=value" for a write, split at the first '=' so that a value may contain '='.
            const QString section = change.section(QLatin1Char(' '), 0, 0);
            const QString rest = change.section(QLatin1Char(' '), 1);
            if (rest.startsWith(QLatin1Char('-')))
                ini.deleteKeys(section, rest.mid(1).split(QLatin1Char(',')));
            else
                ini.writeString(section, rest.section(QLatin1Char('='), 0, 0), rest.section(QLatin1Char('='), 1));
        }
        // Until save() runs the file must still hold its original bytes: the calls above only
        // record changes.
        QCOMPARE(readBytes(path()), before);
        QCOMPARE(saveError(ini), QStringLiteral("<written>"));
        QCOMPARE(readBytes(path()), after);
    }

    // Permissions and a symbolic link survive the replacement of the file.
    void replacementKeepsModeAndLink()
    {
        const QString target = m_dir.filePath(QStringLiteral("real.ini"));
        writeBytes(target, "[A]\nk=1\n");
        // A mode such as 0640 would show whether a replacement was created with default
        // permissions instead of the old ones.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
        QVERIFY(QFile::link(target, path()));
        QCOMPARE(writeOne(path(), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")), QStringLiteral("<written>"));
        // The link itself must survive: the save writes through to the target and does not put a
        // regular file at the link's name.
        QVERIFY(QFileInfo(path()).isSymLink());
        QCOMPARE(readBytes(target), QByteArray("[A]\nk=2\n"));
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
        // The link stays in m_dir until init() removes it before the next test.
        QFile::remove(target);
    }

    // A write goes where a write through the path would go: every link of a
    // chain is followed, a relative one from its own folder, and stays a
    // link; a dangling link's target is created; a loop fails.
    void linkChains_data()
    {
        QTest::addColumn<QStringList>("links"); // "name=target"
        QTest::addColumn<QString>("written"); // empty: the write fails
        QTest::addColumn<bool>("existed");
        QTest::newRow("two links") << QStringList{QStringLiteral("Veltrano.ini=mid.ini"), QStringLiteral("mid.ini=real.ini")}
                                   << QStringLiteral("real.ini") << true;
        // sub/mid.ini points to real.ini, which is resolved from sub, so the write lands in
        // sub/real.ini and not in the top folder.
        QTest::newRow("relative to the link's own folder")
            << QStringList{QStringLiteral("Veltrano.ini=sub/mid.ini"), QStringLiteral("sub/mid.ini=real.ini")}
            << QStringLiteral("sub/real.ini") << true;
        // The final target does not exist yet; the write creates new.ini, and both links stay
        // links.
        QTest::newRow("dangling link creates its target")
            << QStringList{QStringLiteral("Veltrano.ini=mid.ini"), QStringLiteral("mid.ini=new.ini")}
            << QStringLiteral("new.ini") << false;
        // The target's folder is missing, so the write fails; no folders are created.
        QTest::newRow("dangling into a missing folder") << QStringList{QStringLiteral("Veltrano.ini=nowhere/new.ini")}
                                                        << QString() << false;
        QTest::newRow("loop") << QStringList{QStringLiteral("Veltrano.ini=loop.ini"), QStringLiteral("loop.ini=Veltrano.ini")}
                              << QString() << false;
    }
    void linkChains()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, written);
        QFETCH(bool, existed);
        // A fresh folder for each row, with sub made in advance so that relative links into it can
        // resolve.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        QStringList names;
        for (const QString &link : links) {
            const QStringList parts = link.split(QLatin1Char('='));
            names << parts[0];
            // parts[1] is stored as the link text exactly as given, relative to the folder of the
            // link itself.
            QVERIFY(::symlink(QFile::encodeName(parts[1]).constData(), QFile::encodeName(dir.filePath(parts[0])).constData()) == 0);
        }
        // Only rows whose final target exists get content there; in the others the write has to
        // start from nothing.
        if (existed)
            writeBytes(dir.filePath(written), "[A]\nk=1\n");
        const QString path = dir.filePath(QStringLiteral("Veltrano.ini"));
        const QString result = writeOne(path, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        for (const QString &link : links) {
            const QStringList parts = link.split(QLatin1Char('='));
            const QFileInfo info(dir.filePath(parts[0]));
            QVERIFY2(info.isSymLink(), qPrintable(parts[0]));
            // Every link must be unchanged, whether or not the write succeeded: its absolute
            // target must equal parts[1] taken from the link's own folder, and appending /.. to
            // the link's path gives that folder.
            QCOMPARE(QFile::decodeName(QFile::encodeName(info.symLinkTarget())), QDir(dir.filePath(parts[0]) + QStringLiteral("/..")).absoluteFilePath(parts[1]));
        }
        if (written.isEmpty()) {
            // On failure the message names the path as given, not the resolved target, and no
            // temporary file may be left behind.
            QCOMPARE(result, QStringLiteral("Unable to write to ") + path);
            QCOMPARE(strayFiles(dir.path(), names), QStringList());
            return;
        }
        QCOMPARE(result, QStringLiteral("<written>"));
        // An existing target keeps its LF style, while a target the save created gets CRLF, as any
        // new file does.
        QCOMPARE(readBytes(dir.filePath(written)), existed ? QByteArray("[A]\nk=2\n") : QByteArray("[A]\r\nk=2\r\n"));
        // Read back through the first link, so the whole chain must still resolve to the written
        // file.
        QCOMPARE(valueOf(path, QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("2"));
    }

    // A file with a second name is written in place: both names see the save.
    void hardLinkStaysShared()
    {
        writeBytes(path(), "[A]\nk=1\n");
        const QString other = m_dir.filePath(QStringLiteral("other.ini"));
        // A second name for the same inode.
        QVERIFY(::link(QFile::encodeName(path()).constData(), QFile::encodeName(other).constData()) == 0);
        // other.ini is removed even if a check fails, so later tests in m_dir never find it.
        const auto remove = qScopeGuard([&] { QFile::remove(other); });
        QCOMPARE(writeOne(path(), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")), QStringLiteral("<written>"));
        // Only an in-place write reaches other.ini; replacing the file under path() would give
        // that name a new inode and leave other.ini holding the old bytes.
        QCOMPARE(readBytes(other), QByteArray("[A]\nk=2\n"));
    }

    // Every road a save can take leaves exactly the new bytes on disk, whether
    // the content shrinks, grows or keeps its size: an in-place write that
    // shrinks the file must cut off the old tail, and a replacement must not
    // carry any of it over. The inode tells which road was taken.
    void everyRoadLeavesExactlyTheNewBytes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("inPlace");
        // Measured against the old value of 38 characters: 's' shrinks the file, 38 n's keep its
        // length, and 200 g's make it grow.
        const QList<QPair<const char *, QByteArray>> sizes = {
            {"shrinks", "'s'"}, {"keeps its size", "'" + QByteArray(38, 'n') + "'"}, {"grows", "'" + QByteArray(200, 'g') + "'"}};
        // inPlace is what the inode check expects: replacement gives the target a new inode, while
        // the in-place roads keep it.
        const QList<QPair<const char *, bool>> roads = {{"replaced", false},
                                                        {"replaced through a link", false},
                                                        {"in place: a second hard link", true},
                                                        {"in place: a folder that refuses new files", true},
                                                        {"in place: an owner the replacement cannot keep", true}};
        // Fifteen rows: each of the five roads with each of the three sizes.
        for (const auto &[road, inPlace] : roads) {
            for (const auto &[size, value] : sizes)
                QTest::addRow("%s, %s", road, size) << QString::fromLatin1(road) << value << inPlace;
        }
    }
    void everyRoadLeavesExactlyTheNewBytes()
    {
        QFETCH(QString, road);
        QFETCH(QByteArray, value);
        QFETCH(bool, inPlace);
        // The road is read back from words in its name, so these strings have to match the names
        // above.
        const bool hardLink = road.contains(QLatin1String("hard link"));
        const bool throughLink = road.contains(QLatin1String("through a link"));
        const bool refusingFolder = road.contains(QLatin1String("refuses"));
        const bool foreignOwner = road.contains(QLatin1String("owner"));
        if (foreignOwner && !runsAsRoot())
            QSKIP("only root can make a writable file of another user");

        QTemporaryDir dir;
        // The temporary folder is made with owner-only access; 0755 lets user 65534 reach the
        // subfolder.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString folder = dir.filePath(QStringLiteral("place"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("place")));
        const QString file = folder + QStringLiteral("/Veltrano.ini");
        // Through a link, the content lives in real.ini and file is the link that points to it.
        const QString target = throughLink ? folder + QStringLiteral("/real.ini") : file;
        const QString other = folder + QStringLiteral("/other.ini");
        // A line after the changed one, so that a torn tail shows in the bytes.
        const QByteArray before = "[Other]\r\nkeep=me\r\n[TfVeltrano]\r\nLine0='" + QByteArray(38, 'o') + "'\r\nLine1='end'\r\n";
        // The old Line0 value has 38 characters, the length the sizes above are measured against.
        writeBytes(target, before);
        QStringList names = {QStringLiteral("Veltrano.ini")};
        if (throughLink) {
            // The link text is relative, resolved from the folder place.
            QVERIFY(::symlink("real.ini", QFile::encodeName(file).constData()) == 0);
            names << QStringLiteral("real.ini");
        }
        if (hardLink) {
            QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
            names << QStringLiteral("other.ini");
        }
        // 0666 lets user 65534, who does not own the file, still write it.
        if (refusingFolder || foreignOwner)
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0666) == 0);
        // With the folder at 0555 no new file can be created beside the target, so the save can
        // only write in place.
        if (refusingFolder)
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        // With the folder at 0777 the other user could create a replacement, but that user would
        // own it; the owner check below requires the save to write in place instead.
        if (foreignOwner)
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        // The folder is made writable again even if a check fails, so that QTemporaryDir can
        // delete what is inside it.
        const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
        struct stat old = {};
        // Inode, owner and mode from before the save, compared after it.
        QVERIFY(::stat(QFile::encodeName(target).constData(), &old) == 0);

        const QString newValue = QString::fromLatin1(value);
        // These two roads need a writer who is not the file's owner, so the save runs in another
        // process.
        if (refusingFolder || foreignOwner) {
            QCOMPARE(writeAsUser(file, QStringLiteral("TfVeltrano"), QStringLiteral("Line0"), newValue),
                     QStringLiteral("written"));
        } else {
            QCOMPARE(writeOne(file, QStringLiteral("TfVeltrano"), QStringLiteral("Line0"), newValue),
                     QStringLiteral("<written>"));
        }

        // Only the Line0 value changes; the Line1 line after it shows a leftover old tail or a
        // write that stopped short.
        const QByteArray after = "[Other]\r\nkeep=me\r\n[TfVeltrano]\r\nLine0=" + value + "\r\nLine1='end'\r\n";
        QCOMPARE(readBytes(target), after);
        if (hardLink)
            QCOMPARE(readBytes(other), after);
        if (throughLink)
            QVERIFY(QFileInfo(file).isSymLink());
        struct stat now = {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &now) == 0);
        // An equal inode means the file was written in place; the row says which road the save had
        // to take.
        QCOMPARE(now.st_ino == old.st_ino, inPlace);
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(now.st_mode, old.st_mode);
        QCOMPARE(strayFiles(folder, names), QStringList());
    }

    // The permissions that apply to an ordinary user, also when the suite
    // runs as root: the write is made by another process with an
    // unprivileged user id. A writable file in a folder that refuses new
    // files is written in place; a read-only file is never replaced.
    void permissions_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("sizeLimit"); // 0: none
        QTest::addColumn<bool>("written");
        // The folder refuses new files but the file is writable, so the save has to go in place.
        QTest::newRow("writable file in a folder that refuses new files") << 0555 << 0666 << 0 << true;
        // The folder would allow a replacement, but a 0444 file must not be written by replacing
        // it.
        QTest::newRow("read-only file in a writable folder") << 0777 << 0444 << 0 << false;
        QTest::newRow("read-only file and folder") << 0555 << 0444 << 0 << false;
        QTest::newRow("writable file and folder") << 0777 << 0666 << 0 << true;
        // The file already holds 123 bytes, over the 100-byte limit, so writing past byte 100
        // fails and the file must keep its old bytes.
        QTest::newRow("in place on a full disk") << 0555 << 0666 << 100 << false;
    }
    void permissions()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(int, sizeLimit);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString folder = dir.filePath(QStringLiteral("place"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("place")));
        const QString file = folder + QStringLiteral("/Veltrano.ini");
        // The 80 x's bring the file to 123 bytes: 9 + 5 + 80 + 2 for [Other] and its line, 14 for
        // the header, and 13 for Line0.
        const QByteArray before = "[Other]\r\nkeep=" + QByteArray(80, 'x') + "\r\n[TfVeltrano]\r\nLine0='old'\r\n";
        writeBytes(file, before);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
        struct stat old = {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &old) == 0);

        // A 200-character value makes the content grow, so an in-place write has to extend the
        // file.
        const QString result = writeAsUser(file, QStringLiteral("TfVeltrano"), QStringLiteral("Line0"),
                                           QStringLiteral("'") + QString(200, QLatin1Char('n')) + QStringLiteral("'"), sizeLimit);
        struct stat now = {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &now) == 0);
        // Mode, owner and group must match in every row, written or refused.
        QCOMPARE(now.st_mode, old.st_mode);
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(now.st_gid, old.st_gid);
        QCOMPARE(strayFiles(folder, {QStringLiteral("Veltrano.ini")}), QStringList());
        if (!written) {
            QCOMPARE(result, QStringLiteral("Unable to write to ") + file);
            // A refused write leaves every byte of the old file.
            QCOMPARE(readBytes(file), before);
            return;
        }
        QCOMPARE(result, QStringLiteral("written"));
        // Everything before Line0 is kept, and Line0 is the file's last line, so the expected
        // bytes are that prefix followed by the new line.
        QCOMPARE(readBytes(file), before.left(before.indexOf("Line0")) + "Line0='" + QByteArray(200, 'n') + "'\r\n");
        // Only the 0555 folder forces the in-place road; with a writable folder either road is
        // accepted here.
        if (folderMode == 0555)
            QCOMPARE(now.st_ino, old.st_ino);
    }

    // What the file carries besides its bytes survives a save: an ACL entry
    // that lets another user write it, and attributes of any namespace the
    // saving user may set. One the user may not set (security.*, for an
    // ordinary user) keeps the file from being replaced: it is written in
    // place. An ACL that the folder would give new files does not stick to
    // the replacement of a file without one.
    void attributesSurviveASave_data()
    {
        QTest::addColumn<bool>("ordinaryUser"); // the save is made by user 65534, who owns the file
        QTest::addColumn<QByteArray>("privileged"); // an attribute only root may set, or none
        QTest::addColumn<bool>("folderDefaultAcl");
        QTest::addColumn<bool>("inPlace");
        // No extra attribute and no other owner: the file is replaced, and the ACL and the user.*
        // attribute have to be carried over to the replacement.
        QTest::newRow("saved by this user") << false << QByteArray() << false << false;
        // Root may set trusted.* on the replacement as well, so the file is still replaced.
        QTest::newRow("saved by root, with a trusted.* attribute") << false << QByteArray("trusted.veltrano") << false << false;
        QTest::newRow("saved by an ordinary user") << true << QByteArray() << false << false;
        // User 65534 cannot set security.* on a new file, so writing in place is the only way to
        // keep that attribute.
        QTest::newRow("saved by an ordinary user who may not set security.*")
            << true << QByteArray("security.veltrano") << false << true;
        // The folder's default ACL would go to any file created there; the file has none, and its
        // replacement must not gain one.
        QTest::newRow("folder with a default ACL, file without") << false << QByteArray() << true << false;
    }
    void attributesSurviveASave()
    {
        QFETCH(bool, ordinaryUser);
        QFETCH(QByteArray, privileged);
        QFETCH(bool, folderDefaultAcl);
        QFETCH(bool, inPlace);
        if ((ordinaryUser || !privileged.isEmpty()) && !runsAsRoot())
            QSKIP("only root can make a file of another user or set a privileged attribute");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString file = dir.filePath(QStringLiteral("Veltrano.ini"));
        const QByteArray before = "[Other]\r\nk=v\r\n[TfVeltrano]\r\nLine0='old'\r\n";
        writeBytes(file, before);
        // user.* support is checked first; without it every later attribute check would fail, so
        // the test is skipped with the system's error text.
        if (!setAttribute(file, "user.veltrano", "kept"))
            QSKIP(qPrintable(QStringLiteral("no user.* attributes on the file system of ") + dir.path()
                             + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno))));
        if (folderDefaultAcl) {
            // -d sets the folder's default ACL, which files created later inherit and the existing
            // file does not.
            QVERIFY(setfacl({QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:65534:rw"), dir.path()}));
        } else {
            // Gives user 65534 write access through an ACL entry; the check confirms it is stored
            // as the system.posix_acl_access attribute.
            QVERIFY(setfacl({QStringLiteral("-m"), QStringLiteral("u:65534:rw"), file}));
            QVERIFY(attributesOf(file).contains("system.posix_acl_access"));
        }
        if (ordinaryUser) {
            // Folder and file both go to user 65534, so that user may create the replacement and
            // owns the file it replaces.
            QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534) == 0);
            QVERIFY(::chown(QFile::encodeName(file).constData(), 65534, 65534) == 0);
        }
        if (!privileged.isEmpty())
            QVERIFY(setAttribute(file, privileged.constData(), "root's"));
        // The full map of names and values from before the save, compared exactly afterwards.
        const QMap<QByteArray, QByteArray> attributes = attributesOf(file);
        struct stat old = {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &old) == 0);

        const QString result = ordinaryUser ? writeAsUser(file, QStringLiteral("TfVeltrano"), QStringLiteral("Line0"),
                                                          QStringLiteral("'new'"))
                                            : writeOne(file, QStringLiteral("TfVeltrano"), QStringLiteral("Line0"),
                                                       QStringLiteral("'new'"));
        QCOMPARE(result, ordinaryUser ? QStringLiteral("written") : QStringLiteral("<written>"));
        QCOMPARE(readBytes(file), QByteArray("[Other]\r\nk=v\r\n[TfVeltrano]\r\nLine0='new'\r\n"));
        // Exact equality: no attribute lost, none added and no value changed, including an ACL the
        // folder would give a new file.
        QCOMPARE(attributesOf(file), attributes);
        struct stat now = {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &now) == 0);
        QCOMPARE(now.st_ino == old.st_ino, inPlace);
        QCOMPARE(now.st_mode, old.st_mode);
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(strayFiles(dir.path(), {QStringLiteral("Veltrano.ini")}), QStringList());
    }

    // Root may write any file, and so does this program run as root: a
    // read-only file is written as any other program would write it.
    void rootWritesReadOnlyFile()
    {
        if (::geteuid() != 0)
            QSKIP("only root may write a read-only file");
        writeBytes(path(), "[A]\nk=1\n");
        QVERIFY(::chmod(QFile::encodeName(path()).constData(), 0444) == 0);
        // Root is not stopped by the missing write bits, so the save succeeds.
        QCOMPARE(writeOne(path(), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")), QStringLiteral("<written>"));
        QCOMPARE(readBytes(path()), QByteArray("[A]\nk=2\n"));
        // The owner write bit is still clear after the save: the file's mode was not changed to
        // make the write possible.
        QCOMPARE(QFileInfo(path()).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());
    }

    // These paths fail for every user; the read-only folder for every user
    // that its permission bits stop, so as root it runs as another user.
    void unwritablePlaces_data()
    {
        QTest::addColumn<QString>("name");
        // keys is what reading the path must return; only the read-only file has any content.
        QTest::addColumn<QStringList>("keys");
        // plainfile is a regular file, so nothing can be created beneath it.
        QTest::newRow("parent is a regular file") << QStringLiteral("plainfile/Veltrano.ini") << QStringList();
        // folder is a directory and cannot be written as the file.
        QTest::newRow("target is a folder") << QStringLiteral("folder") << QStringList();
        QTest::newRow("missing folder") << QStringLiteral("nowhere/Veltrano.ini") << QStringList();
        QTest::newRow("empty name") << QString() << QStringList();
        // The file still reads normally, but it is 0444 inside a 0555 folder, so it can be written
        // neither in place nor by replacement.
        QTest::newRow("read-only folder") << QStringLiteral("readonly/Veltrano.ini") << QStringList{QStringLiteral("Line0")};
    }
    void unwritablePlaces()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, keys);
        // As root the permission bits would not stop the write, so this row goes to
        // runCaseUnprivileged, and its passed flag and output decide the result.
        if (name.startsWith(QStringLiteral("readonly")) && runsAsRoot()) {
            const UnprivilegedRun run = runCaseUnprivileged();
            QVERIFY2(run.passed, qPrintable(run.output));
            return;
        }
        // Every row builds the same scene, so each row also checks that it leaves the other rows'
        // files alone.
        writeBytes(m_dir.filePath(QStringLiteral("plainfile")), "untouched");
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
        const QString readOnly = m_dir.filePath(QStringLiteral("readonly"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("readonly")));
        writeBytes(readOnly + QStringLiteral("/Veltrano.ini"), "[TfVeltrano]\r\nLine0='old'\r\n");
        // A writable file there would be written in place.
        QVERIFY(::chmod(QFile::encodeName(readOnly + QStringLiteral("/Veltrano.ini")).constData(), 0444) == 0);
        QVERIFY(::chmod(QFile::encodeName(readOnly).constData(), 0555) == 0);
        // The folder must be writable again before it can be emptied; it is removed so that the
        // next row starts without it.
        const auto restore = qScopeGuard([&] {
            ::chmod(QFile::encodeName(readOnly).constData(), 0755);
            QDir(readOnly).removeRecursively();
        });
        // An empty name stays an empty path instead of pointing at m_dir itself.
        const QString full = name.isEmpty() ? QString() : m_dir.filePath(name);
        // Loading does not fail here: each path reads as no keys, except the read-only file, which
        // still reads normally.
        QCOMPARE(IniFile(bytesOf(full)).readSection(QStringLiteral("TfVeltrano")), keys);
        // The message names the path exactly as given, and for the empty row the path is empty.
        QCOMPARE(writeOne(full, QStringLiteral("TfVeltrano"), QStringLiteral("Line0"), QStringLiteral("x")),
                 QStringLiteral("Unable to write to ") + full);
        QCOMPARE(readBytes(m_dir.filePath(QStringLiteral("plainfile"))), QByteArray("untouched"));
        QCOMPARE(readBytes(readOnly + QStringLiteral("/Veltrano.ini")), QByteArray("[TfVeltrano]\r\nLine0='old'\r\n"));
        QCOMPARE(QDir(readOnly).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Veltrano.ini")});
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("folder"))).isDir());
        // Only plainfile is expected as a file in m_dir; strayFiles lists files only, so the
        // folders are not counted.
        QCOMPARE(strayFiles(m_dir.path(), {QStringLiteral("plainfile")}), QStringList());
        QDir(m_dir.filePath(QStringLiteral("folder"))).removeRecursively();
        QFile::remove(m_dir.filePath(QStringLiteral("plainfile")));
    }

    // A folder whose name is no UTF-8 (Latin-1 "caf\xE9") is as good as any:
    // the file in it is read and saved, and a failure names it readably.
    void folderNamedInLatin1()
    {
        // The byte 0xE9 on its own is not valid UTF-8, so the path is built as bytes and handed to
        // IniFile without passing through QString.
        const QByteArray folder = bytesOf(m_dir.path()) + "/caf\xE9";
        // A folder of that name that already exists is accepted as well.
        QVERIFY(::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST);
        const QByteArray file = folder + "/Veltrano.ini";
        {
            IniFile ini(file);
            ini.writeString(QStringLiteral("TfVeltrano"), QStringLiteral("Line0"), QStringLiteral("'x'"));
            QCOMPARE(saveError(ini), QStringLiteral("<written>"));
        }
        QCOMPARE(IniFile(file).readSectionValues(QStringLiteral("TfVeltrano")),
                 (QList<QPair<QString, QString>>{{QStringLiteral("Line0"), QStringLiteral("x")}}));
        // No file may appear directly in m_dir; the save must have gone into the Latin-1 folder.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // The missing subfolder makes the save fail, so the test can see how the message spells
        // the byte name.
        IniFile missing(folder + "/missing/Veltrano.ini");
        missing.writeString(QStringLiteral("TfVeltrano"), QStringLiteral("Line0"), QStringLiteral("'x'"));
        // The byte that is not UTF-8 shows as U+FFFD in the message, and the rest of the path
        // stays readable.
        QCOMPARE(saveError(missing), QStringLiteral("Unable to write to ") + m_dir.path()
                                         + QStringLiteral("/caf\uFFFD/missing/Veltrano.ini"));
        // The folder is removed here; the unlink also confirms that the file was created under the
        // byte name.
        QVERIFY(::unlink(file.constData()) == 0 && ::rmdir(folder.constData()) == 0);
    }

    // What cannot be read back as written is refused, and the file stays.
    void unwritableValues_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row would change what a load reads back. A line break splits the line; '=' in a key
        // moves the split, since the reader splits at the first '='; and a character beyond
        // Latin-1 has no byte in a file read as Latin-1.
        QTest::newRow("line break in value") << QStringLiteral("S") << QStringLiteral("K") << QStringLiteral("a\r\nb");
        QTest::newRow("NUL in value") << QStringLiteral("S") << QStringLiteral("K") << QStringLiteral("a") + QChar(0);
        QTest::newRow("beyond Latin-1") << QStringLiteral("S") << QStringLiteral("K") << QStringLiteral("\u65e5");
        QTest::newRow("= in key") << QStringLiteral("S") << QStringLiteral("K=1") << QStringLiteral("v");
        QTest::newRow("blank key") << QStringLiteral("S") << QStringLiteral(" ") << QStringLiteral("v");
        QTest::newRow("] in section") << QStringLiteral("S]") << QStringLiteral("K") << QStringLiteral("v");
    }
    void unwritableValues()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeBytes(path(), "[S]\r\nK=old\r\n");
        // Whether writeString or save does the refusing, the message is the same and names the
        // file.
        QCOMPARE(writeOne(path(), section, key, value), QStringLiteral("Unable to write to ") + path());
        QCOMPARE(readBytes(path()), QByteArray("[S]\r\nK=old\r\n"));
    }

    // A full disk (here: a file size limit, which holds for root too) fails
    // the write of the temporary file; the old file stays whole and nothing
    // else is left behind.
    void fullDiskLeavesFileWhole()
    {
        // The 200 x's make the file larger than the 64-byte limit set below, so no full copy of it
        // can be written.
        const QByteArray before = "[TfVeltrano]\r\nLine0='" + QByteArray(200, 'x') + "'\r\n";
        writeBytes(path(), before);
        IniFile ini(bytesOf(path()));
        ini.writeString(QStringLiteral("TfVeltrano"), QStringLiteral("Line1"), QStringLiteral("'y'"));
        struct rlimit saved = {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // SIGXFSZ is ignored so that the oversized write returns an error instead of ending the
        // test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        // Only the soft limit is lowered; the hard limit stays, so the old limit can be restored
        // below.
        limited.rlim_cur = 64;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        // The limit and the handler are restored right after the save, before any QCOMPARE can
        // return early.
        const QString error = saveError(ini);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(error, QStringLiteral("Unable to write to ") + path());
        QCOMPARE(readBytes(path()), before);
        QCOMPARE(strayFiles(m_dir.path(), {QStringLiteral("Veltrano.ini")}), QStringList());
        // The changes are still held: once there is room, the next save lands them all.
        ini.writeString(QStringLiteral("TfVeltrano"), QStringLiteral("Line2"), QStringLiteral("z"));
        QCOMPARE(saveError(ini), QStringLiteral("<written>"));
        // Line1 from before the failed save and Line2 from after it both land, so the failed save
        // kept its pending change.
        QCOMPARE(readBytes(path()), before + "Line1='y'\r\nLine2=z\r\n");
    }

    // A process killed after writing the new content and before the rename
    // leaves the previous file as it was.
    void crashBeforeRenameLeavesFileWhole()
    {
        const QByteArray before = "[TfVeltrano]\r\nLine0='old'\r\n";
        writeBytes(path(), before);
        // The save runs in a forked child because it is meant to be killed partway through.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The hook kills the child with SIGKILL, so no cleanup runs; the checks below show it
            // ran after the temporary file was complete and before the rename.
            IniFile::setBeforeRenameHook([](const QByteArray &) { ::kill(::getpid(), SIGKILL); });
            writeOne(path(), QStringLiteral("TfVeltrano"), QStringLiteral("Line0"), QStringLiteral("'new'"));
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Ended by the signal and not by _exit(0), so the hook really ran.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);
        QCOMPARE(readBytes(path()), before);
        QCOMPARE(valueOf(path(), QStringLiteral("TfVeltrano"), QStringLiteral("Line0")), QStringLiteral("old"));
        // What the crash left is a complete temporary file beside the target.
        const QStringList left = strayFiles(m_dir.path(), {QStringLiteral("Veltrano.ini")});
        QCOMPARE(left.size(), 1);
        // The leftover name starts with a dot, then the target's name and .tmp, and it sits beside
        // the target.
        QVERIFY(left.front().startsWith(QStringLiteral(".Veltrano.ini.tmp")));
        QCOMPARE(readBytes(m_dir.filePath(left.front())), QByteArray("[TfVeltrano]\r\nLine0='new'\r\n"));
        QFile::remove(m_dir.filePath(left.front()));
    }

    // Files that are no INI files never crash the reader; one it cannot hold
    // whole, and one in UTF-16, is neither read nor overwritten.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("keys"); // -1: whatever the bytes happen to make
        QTest::addColumn<bool>("writable");
        QByteArray binary;
        // 4096 bytes from a fixed formula, the same on every run.
        for (int i = 0; i < 4096; ++i)
            binary += static_cast<char>((i * 7919) & 0xFF);
        QTest::newRow("empty") << QByteArray("") << 0 << true;
        // A header without its closing ']' opens no section.
        QTest::newRow("truncated header") << QByteArray("[TfVel") << 0 << true;
        // A value cut off before its closing quote is still read as one key.
        QTest::newRow("truncated value") << QByteArray("[TfVeltrano]\r\nLine0='obj") << 1 << true;
        QTest::newRow("binary") << binary << 0 << true;
        // What binary bytes make inside the section is not fixed, so keys is -1 and only the write
        // is checked.
        QTest::newRow("binary in the section") << QByteArray("[TfVeltrano]\n") + binary << -1 << true;
        // None of these lines opens the section, so it has no keys.
        QTest::newRow("nonsense") << QByteArray("]]][[[\n===\n[TfVeltrano\n=\n[]\n[TfVeltrano]]\nx==\n\r\r\r") << 0 << true;
        // All 200000 keys in one section are read; size alone is no reason to refuse the file.
        QTest::newRow("many keys") << "[TfVeltrano]\n" + QByteArray("k=v\n").repeated(200000) << 200000 << true;
        // MaxFileSize semicolons on top of the header push the file past MaxFileSize, so it is not
        // read (no keys, although Line0 is there) and not written.
        QTest::newRow("huge") << "[TfVeltrano]\nLine0=x\n" + QByteArray(IniFile::MaxFileSize, ';') << 0 << false;
        const QString text = QStringLiteral("[TfVeltrano]\r\nLine0='object fVeltrano: TfVeltrano'\r\n");
        // The raw UTF-16 units of the text; swapping each pair below gives the other byte order.
        const QByteArray littleEndian(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QByteArray bigEndian = littleEndian;
        for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2)
            std::swap(bigEndian[i], bigEndian[i + 1]);
        // Each version gets the matching byte order mark in front.
        QTest::newRow("UTF-16, little-endian") << "\xFF\xFE" + littleEndian << 0 << false;
        QTest::newRow("UTF-16, big-endian") << "\xFE\xFF" + bigEndian << 0 << false;
    }
    void badFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, keys);
        QFETCH(bool, writable);
        writeBytes(path(), file);
        if (keys >= 0)
            QCOMPARE(IniFile(bytesOf(path())).readSection(QStringLiteral("TfVeltrano")).size(), keys);
        // A new section is written, so in a writable file all of the old bytes must come first,
        // unchanged.
        const QString error = writeOne(path(), QStringLiteral("Fresh"), QStringLiteral("k"), QStringLiteral("v"));
        if (writable) {
            QCOMPARE(error, QStringLiteral("<written>"));
            // startsWith, because the appended section may bring a line end after the old bytes.
            QVERIFY(readBytes(path()).startsWith(file));
        } else {
            QCOMPARE(error, QStringLiteral("Unable to write to ") + path());
            QCOMPARE(readBytes(path()), file);
        }
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, so QProcess and the tests run without a GUI; the
// moc include supplies the meta-object the test slots need.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
