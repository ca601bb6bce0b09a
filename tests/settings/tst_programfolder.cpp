#include "fakeserver.h"
#include "settingsfile.h"
#include "unprivileged.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files under names that are bytes, not text: Qt's file classes take text.
bool writeAt(const QByteArray &path, const QByteArray &bytes, mode_t mode)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0 && errno != EINTR)
            break;
        done += n > 0 ? n : 0;
    }
    return ::close(fd) == 0 && done == bytes.size() && ::chmod(path.constData(), mode) == 0;
}

QByteArray readAt(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<unreadable>";
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// The bytes at a path, or that nothing is there.
QByteArray stateOf(const QByteArray &path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) != 0 ? QByteArray("<absent>") : readAt(path);
}

// The names in a folder, as bytes: Qt's listing cannot give back a name
// that is no UTF-8.
QList<QByteArray> entriesOf(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *d = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(d)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Empties and removes such a folder, which QTemporaryDir cannot remove.
void removeFolder(const QByteArray &folder)
{
    for (const QByteArray &name : entriesOf(folder))
        ::unlink((folder + '/' + name).constData());
    ::rmdir(folder.constData());
}

} // namespace

// The real program in a folder whose name is no UTF-8 (Latin-1 "caf\xE9"):
// it reads the settings file beside it and writes it there, and nowhere else.
class TestProgramFolder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsBesideTheProgram_data()
    {
        QTest::addColumn<bool>("ordinaryUser");
        QTest::newRow("as this user") << false;
        QTest::newRow("as an ordinary user") << true;
    }
    void settingsBesideTheProgram()
    {
        QFETCH(bool, ordinaryUser);
        if (ordinaryUser && !runsAsRoot())
            QSKIP("only root can start the program as another user");
        FakeServer server;
        QVERIFY(server.listen());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QByteArray top = QFile::encodeName(dir.path());
        const QByteArray folder = top + "/caf\xE9";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        const auto remove = qScopeGuard([&] { removeFolder(folder); });
        QFile binary(QStringLiteral(VELTRANO_BINARY));
        QVERIFY(binary.open(QIODevice::ReadOnly));
        QVERIFY(writeAt(folder + "/Veltrano", binary.readAll(), 0755));
        // Spaced as the program never writes it: the plain spacing afterwards
        // shows that the save ran.
        const QByteArray settings = "[Other]\r\nkeep=me\r\n"
                                    + settingsFileBytes(FakeServer::testAddress(), 120, 130).replace("Left = ", "Left =   ");
        QVERIFY(writeAt(folder + "/Veltrano.ini", settings, 0644));
        // Started through a link of a plain name: the program's own path is
        // still the folder's.
        QVERIFY(::symlink("caf\xE9/Veltrano", (top + "/run").constData()) == 0);
        const QByteArray atRoot = stateOf("/Veltrano.ini");

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setWorkingDirectory(dir.path());
        QString command = dir.filePath(QStringLiteral("run"));
        QStringList args;
        if (ordinaryUser) {
            const QByteArray home = top + "/home";
            QVERIFY(::mkdir(home.constData(), 0755) == 0);
            for (const QByteArray &path : {folder, folder + "/Veltrano.ini", home})
                QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), QFile::decodeName(home));
            env.insert(QStringLiteral("TMPDIR"), QFile::decodeName(home));
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            program.setProcessEnvironment(env);
            args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"), QStringLiteral("--"), command};
            command = QStringLiteral("setpriv");
        }
        program.start(command, args);
        QVERIFY(program.waitForStarted());
        // The stored host is the one it dials: the file beside it was read.
        // The bound only catches a hang: a loaded machine or a sanitizer build starts slowly.
        QVERIFY(server.waitForRequests(4, 60000));
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QByteArray saved = readAt(folder + "/Veltrano.ini");
        QVERIFY2(saved.startsWith("[Other]\r\nkeep=me\r\n[TfVeltrano]\r\n"), saved.constData());
        QVERIFY2(saved.contains("Line1='  Left = 120'\r\n"), saved.constData());
        // Nothing anywhere else: not beside the link, not at the root.
        QCOMPARE(stateOf("/Veltrano.ini"), atRoot);
        QList<QByteArray> beside = entriesOf(top);
        beside.removeAll("home");
        QCOMPARE(beside, (QList<QByteArray>{"caf\xE9", "run"}));
        QCOMPARE(entriesOf(folder), (QList<QByteArray>{"Veltrano", "Veltrano.ini"}));
    }
    // Where /proc is not mounted (a bare chroot, a minimal container) the
    // system does not name the program's file: the path it was started by
    // leads to it, read against the working folder or looked up in PATH.
    void settingsWithoutProc_data()
    {
        QTest::addColumn<QString>("started");
        QTest::addColumn<bool>("searched");
        QTest::newRow("by a relative path") << QStringLiteral("./run") << false;
        QTest::newRow("by a bare name, through PATH") << QStringLiteral("run") << true;
    }
    void settingsWithoutProc()
    {
        QFETCH(QString, started);
        QFETCH(bool, searched);
        // A mount namespace of its own, with an empty file system over /proc.
        const QStringList withoutProc = {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                         QStringLiteral("private"), QStringLiteral("--"), QStringLiteral("sh"),
                                         QStringLiteral("-c"),
                                         QStringLiteral("mount -t tmpfs none /proc && test ! -e /proc/self && exec \"$@\""),
                                         QStringLiteral("sh")};
        {
            QProcess probe;
            probe.start(QStringLiteral("unshare"), withoutProc + QStringList{QStringLiteral("true")});
            if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                QSKIP("no mount namespace without /proc here (unshare needs root or user namespaces)");
        }
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer finds its stacks through /proc: without it, it reports false faults");
#endif
        FakeServer server;
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray top = QFile::encodeName(dir.path());
        const QByteArray folder = top + "/caf\xE9";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        const auto remove = qScopeGuard([&] { removeFolder(folder); });
        QFile binary(QStringLiteral(VELTRANO_BINARY));
        QVERIFY(binary.open(QIODevice::ReadOnly));
        QVERIFY(writeAt(folder + "/Veltrano", binary.readAll(), 0755));
        const QByteArray settings = "[Other]\r\nkeep=me\r\n"
                                    + settingsFileBytes(FakeServer::testAddress(), 120, 130).replace("Left = ", "Left =   ");
        QVERIFY(writeAt(folder + "/Veltrano.ini", settings, 0644));
        QVERIFY(::symlink("caf\xE9/Veltrano", (top + "/run").constData()) == 0);

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setWorkingDirectory(dir.path());
        if (searched) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
            program.setProcessEnvironment(env);
        }
        program.start(QStringLiteral("unshare"), withoutProc + QStringList{started});
        QVERIFY(program.waitForStarted());
        // The stored host is the one it dials: the file beside it was read.
        QVERIFY(server.waitForRequests(4, 60000));
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QByteArray saved = readAt(folder + "/Veltrano.ini");
        QVERIFY2(saved.startsWith("[Other]\r\nkeep=me\r\n[TfVeltrano]\r\n"), saved.constData());
        QVERIFY2(saved.contains("Line1='  Left = 120'\r\n"), saved.constData());
        QCOMPARE(entriesOf(folder), (QList<QByteArray>{"Veltrano", "Veltrano.ini"}));
        QCOMPARE(entriesOf(top), (QList<QByteArray>{"caf\xE9", "run"}));
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
