#include "exception.h"
#include "inifile.h"
#include "objecttext.h"
#include "inipropstorageman.h"
#include "savetexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Section = QStringLiteral("TfVeltrano");

class IgnoreAll final : public ObjectTextHandler
{
public:
    void beginObject(const QString &, const QString &) override {}
    void property(const QString &, const ObjectTextValue &) override {}
    void endProperties() override {}
    void endObject() override {}
};

QString parseFailure(const QStringList &lines)
{
    IgnoreAll handler;
    try {
        parseObjectText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), handler);
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestSettingsKill final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The saver is killed at random moments, over and over. Every time, the
    // file left behind holds one save whole, the old or the new, and the
    // section of others is untouched.
    //
    // In a folder that refuses new files the saver writes in place. That
    // road promises the same against a kill for a file that the system
    // writes in one step, as a settings file of a few hundred bytes is; a
    // kill between writing and cutting the file to size leaves blank lines
    // after the save, which change no key.
    void killedDuringSaveLeavesOneSaveWhole_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("replaced") << false;
        QTest::newRow("in place") << true;
    }
    void killedDuringSaveLeavesOneSaveWhole()
    {
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The saver may run as another user: it must reach the file.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("place")));
        const QString folder = dir.filePath(QStringLiteral("place"));
        const QString path = folder + QStringLiteral("/Veltrano.ini");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Other]\r\nkeep='1'\r\n");
        }
        IniPropStorageMan manager;
        manager.setIniFileName(QFile::encodeName(path));
        const QStringList shortText = savedText(false);
        const QStringList longText = savedText(true);
        manager.writeLines(Section, shortText);
        QStringList saverCommand{QStringLiteral(SETTINGS_SAVER), path};
        if (inPlace) {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
            // Root may add files to any folder: the saver runs as an ordinary user.
            if (::geteuid() == 0)
                saverCommand = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                           QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")}
                    + saverCommand;
        }
        const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("seed %u", seed);

        QStringList torn;
        int kills = 0;
        QElapsedTimer clock;
        clock.start();
        // A count, not a time budget: a loaded machine takes longer, it does not kill less.
        while (kills < 50) {
            QProcess saver;
            saver.start(saverCommand.front(), saverCommand.mid(1));
            QVERIFY2(saver.waitForReadyRead(10000), qPrintable(saver.errorString()));
            QCOMPARE(saver.readAll(), QByteArray("ready\n"));
            QThread::usleep(random.bounded(40000));
            ::kill(pid_t(saver.processId()), SIGKILL);
            QVERIFY(saver.waitForFinished(5000));
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
            ++kills;

            const QStringList lines = manager.readLines(Section);
            if (lines != shortText && lines != longText) {
                const QString failure = parseFailure(lines);
                torn << QStringLiteral("kill %1: %2 lines, %3").arg(kills).arg(lines.size())
                            .arg(failure.isEmpty() ? QStringLiteral("a mixture that parses") : failure);
            }
            QCOMPARE(IniFile(QFile::encodeName(path)).readSectionValues(QStringLiteral("Other")),
                     (QList<QPair<QString, QString>>{{QStringLiteral("keep"), QStringLiteral("1")}}));
        }
        qInfo("%d kills in %lld ms", kills, clock.elapsed());
        QVERIFY2(torn.isEmpty(), qPrintable(QString::number(torn.size()) + QStringLiteral(" torn saves; ")
                                            + torn.mid(0, 5).join(QStringLiteral("; "))));

        // A kill between writing and renaming leaves its temporary file; the
        // next save clears away those of writers that are gone. In place,
        // there is never another file.
        if (!inPlace)
            manager.writeLines(Section, shortText);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("Veltrano.ini")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsKill)
#include "tst_settings_kill.moc"
