#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Permission bits stop every user but root, and CI runs the tests as root.
// A case that needs them to hold asks runsAsRoot() first; if so, it runs
// itself again through runCaseUnprivileged() and passes or fails with that
// run. As any other user it simply runs.
inline bool runsAsRoot()
{
    return ::geteuid() == 0;
}

struct UnprivilegedRun
{
    bool passed = false;
    QString output; // what the child printed, or why it could not run
};

// Runs the current test function and data row in a child process dropped to
// the unprivileged user and group 65534 by setpriv (util-linux). The child is
// a copy of this program in a folder under /tmp, since the build tree may be
// out of that user's reach, with a temporary folder of its own.
inline UnprivilegedRun runCaseUnprivileged()
{
    constexpr uid_t nobody = 65534;
    QTemporaryDir dir(QStringLiteral("/tmp/veltrano-unprivileged-XXXXXX"));
    if (!dir.isValid())
        return {false, QStringLiteral("cannot create a folder under /tmp")};
    const QFileDevice::Permissions readAndRun = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther;
    const QString program = dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    if (!QFile::setPermissions(dir.path(), readAndRun)
        || !QFile::copy(QCoreApplication::applicationFilePath(), program)
        || !QFile::setPermissions(program, readAndRun) || !QDir().mkdir(tmp)
        || ::chown(QFile::encodeName(tmp).constData(), nobody, nobody) != 0)
        return {false, QStringLiteral("cannot prepare ") + dir.path()};

    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("HOME"), tmp);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(tmp);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"), program, testCase});
    if (!child.waitForStarted())
        return {false, QStringLiteral("setpriv (util-linux) did not start: ") + child.errorString()};
    // Generous: the bound only catches a hang, under load or a sanitizer.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return {false, QStringLiteral("the unprivileged run did not end:\n")
                           + QString::fromLocal8Bit(child.readAll())};
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Passing is not enough: the child must have run this very case.
    const QString ran = QStringLiteral("::") + QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('(')
                        + QString::fromLatin1(QTest::currentDataTag() ? QTest::currentDataTag() : "") + QLatin1Char(')');
    bool passedThisCase = false;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("PASS")) && line.contains(ran))
            passedThisCase = true;
    }
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && passedThisCase;
    return {passed, QStringLiteral("as user %1:\n").arg(nobody) + output};
}
