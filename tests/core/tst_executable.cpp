/*
 * Tests programPathFromStart, which finds the running program's file from argv[0], the working
 * folder and a search list in PATH form. initTestCase builds a tree in a temporary folder, and
 * each row passes all three inputs and the expected path through the same placeholder replacement.
 * An empty expectation means the function finds nothing.
 */
#include "executable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The program's path from how it was started, for a system that does not
// name it: in a folder of files laid out for each way of starting it. "@" in
// a row stands for that folder.
class TestExecutable final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // encodeName gives the local 8-bit path, and byte arrays keep the folder with the Latin-1
        // name as raw bytes for the system calls.
        m_top = QFile::encodeName(m_dir.path());
        // mkdir fails on a folder that already exists; QTemporaryDir provides a new, empty one.
        for (const char *folder : {"/bin", "/bin2", "/empty", "/other", "/caf\xE9"})
            QVERIFY(::mkdir((m_top + folder).constData(), 0755) == 0);
        QVERIFY(makeFile("/bin/prog", 0755));
        QVERIFY(makeFile("/bin2/prog", 0755));
        QVERIFY(makeFile("/bin/tool", 0644));
        QVERIFY(makeFile("/bin2/tool", 0755));
        QVERIFY(makeFile("/caf\xE9/prog", 0755));
        // Relative targets resolve from the link's own folder: "link" points to bin/prog and
        // "linkedfolder" to bin2.
        QVERIFY(::symlink("bin/prog", (m_top + "/link").constData()) == 0);
        QVERIFY(::symlink("bin2", (m_top + "/linkedfolder").constData()) == 0);
    }

    // The rows fix the rules. An argv0 with a slash is taken from the working folder (or as it
    // stands) and never searched. A bare name is looked up in the list's order, passing over files
    // without execute permission. An empty or relative entry is resolved against the working
    // folder, which is not searched unless listed. Results have links and ".." resolved.
    void fromStart_data()
    {
        QTest::addColumn<QByteArray>("argv0");
        QTest::addColumn<QByteArray>("cwd");
        QTest::addColumn<QByteArray>("searchPath");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("absolute") << QByteArray("@/bin/prog") << QByteArray("/") << QByteArray() << QByteArray("@/bin/prog");
        QTest::newRow("absolute, never searched") << QByteArray("@/empty/prog") << QByteArray("@/bin")
                                                  << QByteArray("@/bin") << QByteArray();
        QTest::newRow("relative, ./") << QByteArray("./prog") << QByteArray("@/bin") << QByteArray("@/bin2")
                                      << QByteArray("@/bin/prog");
        QTest::newRow("relative, a folder") << QByteArray("bin2/prog") << QByteArray("@") << QByteArray("@/bin")
                                            << QByteArray("@/bin2/prog");
        QTest::newRow("relative, ..") << QByteArray("../bin/prog") << QByteArray("@/other") << QByteArray()
                                      << QByteArray("@/bin/prog");
        QTest::newRow("relative, through links") << QByteArray("./link") << QByteArray("@") << QByteArray()
                                                 << QByteArray("@/bin/prog");
        QTest::newRow("relative, a folder linked") << QByteArray("linkedfolder/prog") << QByteArray("@/")
                                                   << QByteArray() << QByteArray("@/bin2/prog");
        QTest::newRow("relative, a folder named in Latin-1") << QByteArray("caf\xE9/prog") << QByteArray("@")
                                                             << QByteArray() << QByteArray("@/caf\xE9/prog");
        // With no working folder, a relative argv0 cannot be resolved.
        QTest::newRow("relative, no working folder") << QByteArray("./prog") << QByteArray() << QByteArray()
                                                     << QByteArray();
        QTest::newRow("bare name, the first folder that holds it")
            << QByteArray("prog") << QByteArray("/") << QByteArray("@/empty:@/bin2:@/bin") << QByteArray("@/bin2/prog");
        QTest::newRow("bare name, a file that may not be run is passed over")
            << QByteArray("tool") << QByteArray("/") << QByteArray("@/bin:@/bin2") << QByteArray("@/bin2/tool");
        QTest::newRow("bare name, an empty entry is the working folder")
            << QByteArray("prog") << QByteArray("@/bin") << QByteArray("@/empty::@/bin2") << QByteArray("@/bin/prog");
        QTest::newRow("bare name, a relative entry") << QByteArray("prog") << QByteArray("@") << QByteArray("bin2")
                                                     << QByteArray("@/bin2/prog");
        QTest::newRow("bare name, not in the working folder unless listed")
            << QByteArray("prog") << QByteArray("@/bin") << QByteArray("@/empty") << QByteArray();
        QTest::newRow("bare name, through a link") << QByteArray("link") << QByteArray("/") << QByteArray("@")
                                                   << QByteArray("@/bin/prog");
        QTest::newRow("not found, absolute") << QByteArray("@/bin/missing") << QByteArray("/") << QByteArray()
                                             << QByteArray();
        QTest::newRow("not found, relative") << QByteArray("./missing") << QByteArray("@/bin") << QByteArray()
                                             << QByteArray();
        QTest::newRow("not found, bare name") << QByteArray("missing") << QByteArray("/")
                                              << QByteArray("@/bin:@/bin2:") << QByteArray();
        // A folder is rejected even though its mode allows it to be entered.
        QTest::newRow("a folder is no program") << QByteArray("@/bin") << QByteArray("/") << QByteArray()
                                                << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray("@/bin") << QByteArray("@/bin") << QByteArray();
    }
    void fromStart()
    {
        QFETCH(QByteArray, argv0);
        QFETCH(QByteArray, cwd);
        QFETCH(QByteArray, searchPath);
        QFETCH(QByteArray, expected);
        // QByteArray::replace edits the fetched copy in place and returns it, so each column is
        // expanded once before the call.
        const QByteArray found = programPathFromStart(argv0.replace('@', m_top), cwd.replace('@', m_top),
                                                      searchPath.replace('@', m_top));
        QCOMPARE(found, expected.replace('@', m_top));
    }

private:
    bool makeFile(const char *name, mode_t mode)
    {
        const QByteArray path = m_top + name;
        // O_EXCL makes creation fail if the file already exists.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // chmod sets the exact mode afterwards because open applies the umask to the mode, which
        // could strip the execute bits that the rows depend on.
        return fd >= 0 && ::close(fd) == 0 && ::chmod(path.constData(), mode) == 0;
    }

    // Removes the whole tree when the test object is destroyed.
    QTemporaryDir m_dir;
    QByteArray m_top;
};

QTEST_GUILESS_MAIN(TestExecutable)
#include "tst_executable.moc"
