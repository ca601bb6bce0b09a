/*
 * Drives PropStorage with an IniPropStorageMan against a small window tree, checking how
 * properties named by dotted paths are written to and read from the numbered Line keys of one INI
 * section. Each test starts from init, which removes any file left behind and builds a fresh
 * window, manager and storage aimed at Veltrano.ini in a temporary folder; cleanup drops the
 * window and the file again. Tests build files byte for byte with iniBytes and asKeys around the
 * object text from settingsObjectLines. They then check the exact bytes kept or written, the
 * messages that loads and saves raise, the SavedSinceLoad flag, and the show, close and destroy
 * hooks.
 */
#include "errorcollector.h"
#include "exception.h"
#include "inifile.h"
#include "propstorage.h"
#include "settingsfile.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <memory>
#include <sys/resource.h>

using Entries = QList<QPair<QString, QString>>;

// A small stand-in for the main window: the host box sits below named
// components with unnamed widgets between them, as real containers have.
class TfVeltrano final : public QWidget
{
    Q_OBJECT

public:
    // Builds the chain the storage's third path walks: window, AdvToolBarPager1, an unnamed stack,
    // page AdvToolBarPager12, an unnamed holder, AdvToolBar1 and then leHost. The unnamed widgets
    // in between must be passed over, and the Controls page under the same stack is a branch off
    // that path.
    TfVeltrano()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("fVeltrano"));
        // The start at 316,124 is what tests expect when a load applied nothing, and the 300x100
        // size is never stored, so it must survive every load.
        setGeometry(316, 124, 300, 100);
        auto *pager = named(new QWidget(this), "AdvToolBarPager1", "TAdvToolBarPager");
        auto *stack = new QStackedWidget(pager);
        // Made without a parent: addWidget below hands both pages to the stack, which becomes
        // their parent.
        auto *controls = named(new QWidget, "Controls", "TAdvPage");
        // A decoy of the same name on the other page: the path decides.
        named(new QLineEdit(named(new QWidget(controls), "AdvToolBar2", "TAdvToolBar")), "leHostDecoy", "TAdvEdit");
        stack->addWidget(controls);
        auto *page = named(new QWidget, "AdvToolBarPager12", "TAdvPage");
        stack->addWidget(page);
        auto *holder = new QWidget(page);
        auto *toolBar = named(new QWidget(holder), "AdvToolBar1", "TAdvToolBar");
        // The only line edit the storage's path reaches; tests set and read its text directly.
        leHost = named(new QLineEdit(toolBar), "leHost", "TAdvEdit");
    }

    QLineEdit *leHost = nullptr;

private:
    // Gives the widget the object name that path segments match and a class name under
    // PropStorage::StoredClassNameProperty, then returns it so construction calls can nest.
    template<typename W>
    static W *named(W *widget, const char *name, const char *className)
    {
        widget->setObjectName(QLatin1String(name));
        widget->setProperty(PropStorage::StoredClassNameProperty, QString::fromLatin1(className));
        return widget;
    }
};

namespace {

// The section the storage reads and writes, and the default for section() and readLines checks.
const QString Section = QStringLiteral("TfVeltrano");

QStringList hostLines(const QString &host, int left = 40, int top = 60)
{
    return settingsObjectLines(left, top, {QStringLiteral("          Text = '") + host + QLatin1Char('\'')});
}

// Numbers the lines from Line0 upward in list order, the key naming the storage uses; iniBytes
// writes them in that order.
Entries asKeys(const QStringList &lines)
{
    Entries entries;
    for (int n = 0; n < lines.size(); ++n)
        entries.append({QStringLiteral("Line%1").arg(n), lines.at(n)});
    return entries;
}

// Writes a TfVeltrano section after before, each value quoted and cut to Latin-1 without escaping,
// with CRLF endings as the storage writes them, so whole files can be compared byte for byte.
QByteArray iniBytes(const Entries &entries, const QByteArray &before = {})
{
    QByteArray out = before + "[TfVeltrano]\r\n";
    for (const auto &[key, value] : entries)
        out += key.toLatin1() + "='" + value.toLatin1() + "'\r\n";
    return out;
}

} // namespace

class TestPropStorage final : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run; init and cleanup remove the file in it, so each test
    // starts with no file.
    QTemporaryDir m_dir;
    // m_manager and m_storage below are raw pointers that the fixture never deletes; init creates
    // new ones after each new window.
    std::unique_ptr<TfVeltrano> m_window;
    IniPropStorageMan *m_manager = nullptr;
    PropStorage *m_storage = nullptr;

    // Some tests point the manager at another name, but this file is still the one checked and
    // removed.
    QString path() const { return m_dir.filePath(QStringLiteral("Veltrano.ini")); }
    Entries section(const QString &name = Section) const
    {
        // Reads the section straight from disk through IniFile rather than through the manager, in
        // file order and with quotes removed, so tests see what a save really wrote.
        return IniFile(QFile::encodeName(path())).readSectionValues(name);
    }

    // Load, expecting a failure text; empty for success.
    QString loadError()
    {
        // Any Exception from a load becomes its message; saveError catches only EIniFileException,
        // so any other save failure still fails the test.
        try {
            m_storage->LoadProps();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    QString saveError()
    {
        try {
            m_storage->SaveProps();
        } catch (const EIniFileException &e) {
            return e.message();
        }
        return QString();
    }

private Q_SLOTS:
    // A new window, manager and storage for every test and row, so positions, host text, hooks and
    // the saved flag never carry over.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
        m_window = std::make_unique<TfVeltrano>();
        m_manager = new IniPropStorageMan(m_window.get());
        // The name is given as bytes in the local file system's encoding, as QFile::encodeName
        // returns it.
        m_manager->setIniFileName(QFile::encodeName(path()));
        // Three properties: the window's Left and Top, and leHost's Text, reached only through the
        // named widgets from the pager down.
        m_storage = new PropStorage(m_window.get(), m_manager,
                                    {QStringLiteral("<P>.Left"), QStringLiteral("<P>.Top"),
                                     QStringLiteral("AdvToolBarPager1.AdvToolBarPager12.AdvToolBar1.leHost.<P>.Text")},
                                    m_window.get());
        // Hook failures go to ErrorCollector::report; the hook tests read them back from the
        // messages of an ErrorCollector they create.
        m_storage->setFailureHandler(ErrorCollector::report);
    }

    void cleanup()
    {
        m_window.reset();
        QFile::remove(path());
    }

    // With no file, a load raises nothing, changes nothing and creates no file.
    void noFileLoadsNothing()
    {
        m_window->leHost->setText(QStringLiteral("kept"));
        QCOMPARE(loadError(), QString());
        QCOMPARE(m_window->pos(), QPoint(316, 124));
        QCOMPARE(m_window->leHost->text(), QStringLiteral("kept"));
        QVERIFY(!QFile::exists(path()));
    }

    // The object text as stored, and the same values read back.
    void saveAndLoad_data()
    {
        // Escapes in stored text: a quote becomes #39, a Latin-1 letter past ASCII #233, one
        // beyond Latin-1 its code #26085, each outside the quotes. Blanks at the ends stay inside
        // the quotes, and 65 characters split into a piece of 64 and one of 1, joined by +.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("textLines");
        QTest::newRow("empty host") << QString() << QStringList{QStringLiteral("          Text = ''")};
        QTest::newRow("single quote") << QStringLiteral("a'b") << QStringList{QStringLiteral("          Text = 'a'#39'b'")};
        QTest::newRow("latin-1") << QStringLiteral("h\u00e9") << QStringList{QStringLiteral("          Text = 'h'#233")};
        QTest::newRow("outside latin-1") << QStringLiteral("\u65e5.lan")
                                         << QStringList{QStringLiteral("          Text = #26085'.lan'")};
        QTest::newRow("blanks at the ends") << QStringLiteral(" h ") << QStringList{QStringLiteral("          Text = ' h '")};
        const QString a64(64, QLatin1Char('a'));
        QTest::newRow("65 characters")
            << a64 + QLatin1Char('b')
            << QStringList{QStringLiteral("          Text = "), QStringLiteral("            '") + a64 + QStringLiteral("' +"),
                           QStringLiteral("            'b'")};
    }
    void saveAndLoad()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, textLines);
        // A negative Left and a far Top show that the position is stored as it is.
        m_window->move(-5, 2000);
        m_window->leHost->setText(host);
        m_storage->SaveProps();
        // A save sets the flag; the load below must clear it again.
        QVERIFY(m_storage->SavedSinceLoad());
        QCOMPARE(section(), asKeys(settingsObjectLines(-5, 2000, textLines)));

        m_window->move(1, 1);
        m_window->leHost->setText(QStringLiteral("changed"));
        m_storage->LoadProps();
        QVERIFY(!m_storage->SavedSinceLoad());
        QCOMPARE(m_window->pos(), QPoint(-5, 2000));
        QCOMPARE(m_window->leHost->text(), host);
        // The size is not among the stored properties, so a load leaves it alone.
        QCOMPARE(m_window->size(), QSize(300, 100));
    }

    // A long host needs 15 keys; the next, short one writes 13 and removes
    // the two left over, and nothing else in the file changes.
    void shorterTextRemovesLeftoverKeys()
    {
        // Line13 in another section and a foreign key in this one must both outlive two saves:
        // leftover removal stays inside this section and touches only numbered keys.
        writeBytes(path(), "[Other]\r\nLine13=keep\r\n[TfVeltrano]\r\nForeign=stays\r\n");
        // 65 characters: "Text =" on its own line, then pieces of 64 and 1, so 15 keys, Line0 to
        // Line14.
        m_window->leHost->setText(QString(65, QLatin1Char('x')));
        m_storage->SaveProps();
        Entries expected = {{QStringLiteral("Foreign"), QStringLiteral("stays")}};
        const QString x64(64, QLatin1Char('x'));
        QCOMPARE(section(), expected + asKeys(settingsObjectLines(316, 124, {QStringLiteral("          Text = "),
                                                                     QStringLiteral("            '") + x64 + QStringLiteral("' +"),
                                                                     QStringLiteral("            'x'")})));

        m_window->leHost->setText(QStringLiteral("short"));
        m_storage->SaveProps();
        // The foreign key keeps its place ahead of the numbered keys.
        QCOMPARE(section(), expected + asKeys(hostLines(QStringLiteral("short"), 316, 124)));
        QCOMPARE(section(QStringLiteral("Other")), (Entries{{QStringLiteral("Line13"), QStringLiteral("keep")}}));
    }

    // Deletion stops at the first gap in the numbering; a load counts every
    // key of the section and takes each line from its own key.
    void leftoverAfterGap()
    {
        // Line0 to Line12, then Line14: Line13 is the gap.
        Entries entries = asKeys(hostLines(QStringLiteral("h")));
        entries.append({QStringLiteral("Line14"), QStringLiteral("object broken")});
        writeBytes(path(), iniBytes(entries));
        const QStringList lines = m_manager->readLines(Section);
        // 14 keys give 14 lines, Line0 to Line13. Line13 has no key and reads as empty, and Line14
        // is never read.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.mid(0, 13), hostLines(QStringLiteral("h")));
        QCOMPARE(lines.at(13), QString());
        // The empty line after the root's end does not disturb the load.
        QCOMPARE(loadError(), QString());
        QCOMPARE(m_window->leHost->text(), QStringLiteral("h"));

        m_storage->SaveProps();
        // The save writes Line0 to Line12, and its removal of leftovers stops at the missing
        // Line13, so Line14 stays as the 14th entry.
        QCOMPARE(section().size(), 14);
        QCOMPARE(section().last(), (QPair<QString, QString>{QStringLiteral("Line14"), QStringLiteral("object broken")}));
    }

    void keysInAnyOrderAndCase()
    {
        // Reversed keys in upper case under a lower-case section name must still load, so keys are
        // found by name with case ignored.
        Entries entries = asKeys(hostLines(QStringLiteral("any.order")));
        std::reverse(entries.begin(), entries.end());
        for (auto &entry : entries)
            entry.first = entry.first.toUpper();
        writeBytes(path(), iniBytes(entries).replace("[TfVeltrano]", "[tfveltrano]"));
        QCOMPARE(loadError(), QString());
        QCOMPARE(m_window->pos(), QPoint(40, 60));
        QCOMPARE(m_window->leHost->text(), QStringLiteral("any.order"));
    }

    // A key of another name counts as one more, empty line and is never read.
    void foreignKeyIsAnEmptyLine()
    {
        Entries entries = asKeys(hostLines(QStringLiteral("with.foreign")));
        // A bare Line key at index 3 only adds to the count, so the last of the 14 lines is empty.
        entries.insert(3, {QStringLiteral("Line"), QStringLiteral("object x: T")});
        writeBytes(path(), iniBytes(entries));
        const QStringList lines = m_manager->readLines(Section);
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.at(13), QString());
        QCOMPARE(loadError(), QString());
        QCOMPARE(m_window->leHost->text(), QStringLiteral("with.foreign"));
    }

    // What a section holds, and what a load makes of it: the root stands for
    // the window whatever its header says, unknown objects and properties and
    // values of the wrong kind are skipped, and what was applied before a
    // failure stays applied.
    void load_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("host");
        const QPoint unmoved(316, 124);
        const QPoint stored(40, 60);
        const QString untouched = QStringLiteral("before");
        QStringList lines = hostLines(QStringLiteral("h"));

        // Only the root's name and class change; Left and Top still go to the window.
        QTest::newRow("other root header") << QStringList(lines).replaceInStrings(QStringLiteral("fVeltrano: TfVeltrano"),
                                                                                  QStringLiteral("Other: TOther"))
                                           << QString() << stored << QStringLiteral("h");
        // With Top replaced by Tag = 1, only Left moves: 40,124.
        QTest::newRow("only Left") << QStringList(lines).replaceInStrings(QStringLiteral("Top = 60"), QStringLiteral("Tag = 1"))
                                   << QString() << QPoint(40, 124) << QStringLiteral("h");
        // Text = 5 is a number for a string, Color and Font.Name name nothing that is stored, and
        // Top = 'x' is a string for a number; all are skipped, so only Left applies.
        QTest::newRow("wrong kinds and unknown properties skipped")
            << settingsObjectLines(40, 60, {QStringLiteral("          Text = 5"), QStringLiteral("          Color = clRed"),
                                   QStringLiteral("          Font.Name = 'x'")})
                   .replaceInStrings(QStringLiteral("Top = 60"), QStringLiteral("Top = 'x'"))
            << QString() << QPoint(40, 124) << untouched;
        // 2147483648 is one past the int range, so Left is skipped while Top applies: 316,60.
        QTest::newRow("out of range position skipped")
            << QStringList(lines).replaceInStrings(QStringLiteral("Left = 40"), QStringLiteral("Left = 2147483648"))
            << QString() << QPoint(316, 60) << QStringLiteral("h");
        // With AdvToolBar1 renamed, nothing under it matches the path, so the host keeps the text
        // set before the load.
        QTest::newRow("unknown object skipped with what it holds")
            << QStringList(lines).replaceInStrings(QStringLiteral("object AdvToolBar1:"), QStringLiteral("object Missing:"))
            << QString() << stored << untouched;
        // A leHost directly under the root is not where its path leads, so its Text is not
        // applied.
        QTest::newRow("host box directly under the root")
            << QStringList(lines.mid(0, 3)) + QStringList{QStringLiteral("  object leHost: TAdvEdit"),
                                                          QStringLiteral("    Text = 'h'"), QStringLiteral("  end"),
                                                          QStringLiteral("end")}
            << QString() << stored << untouched;
        // Removes index 4 and index 10, the page's header and its end, so the chain skips a named
        // widget the path requires.
        QTest::newRow("path that skips the page")
            << QStringList(lines.mid(0, 4)) + lines.mid(5, 5) + lines.mid(11)
            << QString() << stored << untouched;
        // Far positions that Qt can still hold are applied exactly.
        QTest::newRow("far positions apply")
            << QStringList(lines)
                   .replaceInStrings(QStringLiteral("Left = 40"), QStringLiteral("Left = 2000000"))
                   .replaceInStrings(QStringLiteral("Top = 60"), QStringLiteral("Top = -1500000"))
            << QString() << QPoint(2000000, -1500000) << QStringLiteral("h");
        // 2147483647 fits in an int, yet Left is still skipped as beyond what Qt's geometry can
        // take.
        QTest::newRow("position beyond Qt's geometry skipped")
            << QStringList(lines).replaceInStrings(QStringLiteral("Left = 40"), QStringLiteral("Left = 2147483647"))
            << QString() << QPoint(316, 60) << QStringLiteral("h");
        // The page renamed Controls matches a widget off the path, so leHost is not reached.
        QTest::newRow("object of the wrong branch")
            << QStringList(lines).replaceInStrings(QStringLiteral("object AdvToolBarPager12"), QStringLiteral("object Controls"))
            << QString() << stored << untouched;
        // A first line that is no object header fails the whole load before anything applies.
        QTest::newRow("not an object text") << QStringList{QStringLiteral("garbage")} + lines.mid(1)
                                            << QStringLiteral("Invalid stream format.") << unmoved << untouched;
        QTest::newRow("missing first line") << QStringList{QString()} + lines.mid(1)
                                            << QStringLiteral("Invalid stream format.") << unmoved << untouched;
        // Blanks and tabs before the header are accepted.
        QTest::newRow("indented first line") << QStringList{QStringLiteral("\t object fVeltrano: TfVeltrano")} + lines.mid(1)
                                             << QString() << stored << QStringLiteral("h");
        // The root may start with inline as well as object.
        QTest::newRow("inline root") << QStringList{QStringLiteral("inline fVeltrano: TfVeltrano")} + lines.mid(1)
                                     << QString() << stored << QStringLiteral("h");
        QTest::newRow("first word not object") << QStringList{QStringLiteral("oops")} + lines.mid(1)
                                               << QStringLiteral("OBJECT expected on line 1") << unmoved << untouched;
        QTest::newRow("broken host line: position stays applied")
            << QStringList(lines).replaceInStrings(QStringLiteral("Text = 'h'"), QStringLiteral("Text = 'h"))
            << QStringLiteral("Invalid string constant on line 8") << stored << untouched;
        QTest::newRow("ends missing: all applied, then the error") << lines.mid(0, 9) << QStringLiteral("OBJECT expected on line 10")
                                                                   << stored << QStringLiteral("h");
        QTest::newRow("broken root property: nothing moved")
            << QStringList(lines).replaceInStrings(QStringLiteral("Top = 60"), QStringLiteral("Top 60"))
            << QStringLiteral("''='' expected on line 3") << unmoved << untouched;
    }
    void load()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, error);
        QFETCH(QPoint, position);
        QFETCH(QString, host);
        m_window->leHost->setText(QStringLiteral("before"));
        m_storage->SaveProps(); // a load clears the flag whatever it finds
        // The row's section overwrites the file the save just wrote.
        writeBytes(path(), iniBytes(asKeys(lines)));
        QCOMPARE(loadError(), error);
        QVERIFY(!m_storage->SavedSinceLoad());
        QCOMPARE(m_window->pos(), position);
        QCOMPARE(m_window->leHost->text(), host);
    }

    // A large file with the section at its start: read, and saved with every
    // byte after the section kept.
    void largeFileKeepsEveryOtherByte()
    {
        // Over 2 MiB of other sections after TfVeltrano, with section names repeating every 97 and
        // with varied value lengths, comments and blank lines.
        QByteArray others;
        for (int i = 0; others.size() < 2 * 1024 * 1024; ++i)
            others += "[Other" + QByteArray::number(i % 97) + "]\r\nkey" + QByteArray::number(i) + "='value "
                + QByteArray(i % 50, char('a' + i % 26)) + "'\r\n; note\r\n\r\n";
        writeBytes(path(), iniBytes(asKeys(hostLines(QStringLiteral("big.host")))) + others);
        QCOMPARE(loadError(), QString());
        QCOMPARE(m_window->leHost->text(), QStringLiteral("big.host"));
        QCOMPARE(m_window->pos(), QPoint(40, 60));

        m_window->leHost->setText(QStringLiteral("new.host"));
        QCOMPARE(saveError(), QString());
        // Only the section's bytes change; everything after it must match byte for byte.
        QCOMPARE(readBytes(path()), iniBytes(asKeys(hostLines(QStringLiteral("new.host")))) + others);
    }

    // An editor's byte order mark hides nothing and stays; the section is
    // not written a second time.
    void byteOrderMark()
    {
        // The UTF-8 byte order mark sits directly before the section header.
        const QByteArray mark = "\xEF\xBB\xBF";
        writeBytes(path(), mark + iniBytes(asKeys(hostLines(QStringLiteral("marked")))) + "[Other]\r\nk=v\r\n");
        QCOMPARE(loadError(), QString());
        QCOMPARE(m_window->leHost->text(), QStringLiteral("marked"));
        m_window->leHost->setText(QStringLiteral("still.marked"));
        QCOMPARE(saveError(), QString());
        QCOMPARE(readBytes(path()),
                 mark + iniBytes(asKeys(hostLines(QStringLiteral("still.marked")))) + "[Other]\r\nk=v\r\n");
    }

    // A host far beyond a line edit's default length is written and read
    // back whole.
    void hostPastLineEditDefault()
    {
        // At least 40000 characters, past the 32767 a QLineEdit allows by default, so the limit is
        // raised first.
        QString host;
        for (int i = 0; host.size() < 40000; ++i)
            host += QStringLiteral("h%1.").arg(i);
        QVERIFY(host.size() > 32767);
        m_window->leHost->setMaxLength(std::numeric_limits<int>::max());
        m_window->leHost->setText(host);
        QCOMPARE(saveError(), QString());
        // For example, 40000 characters would make 625 pieces of 64, so 638 keys.
        QCOMPARE(section().size(), 13 + (host.size() + 63) / 64); // "Text =" on a line of its own, then the text
        m_window->leHost->clear();
        QCOMPARE(loadError(), QString());
        QCOMPARE(m_window->leHost->text(), host);
    }

    // A file that cannot be written: the message names the file, nothing in
    // the old file changes and the storage does not count it as saved.
    void unwritableFile_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("parent is a regular file") << false;
        QTest::newRow("full disk") << true;
    }
    void unwritableFile()
    {
        QFETCH(bool, fullDisk);
        const QByteArray before = iniBytes(asKeys(hostLines(QStringLiteral("old"))), "[Other]\r\nk=v\r\n");
        writeBytes(path(), before);
        QString target = path();
        if (!fullDisk) {
            // The old file stands where a folder would be needed, so the new file cannot be made;
            // the file at path() is what must stay unchanged.
            target = path() + QStringLiteral("/Veltrano.ini");
            m_manager->setIniFileName(QFile::encodeName(target));
        }
        // 300 characters make the new section far larger than the 16-byte limit set below.
        m_window->leHost->setText(QString(300, QLatin1Char('n')));
        struct rlimit saved = {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (fullDisk) {
            struct rlimit limited = saved;
            limited.rlim_cur = 16;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        }
        const QString error = saveError();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        // The message names the path the manager was given, which in the first row is the
        // impossible one.
        QCOMPARE(error, QStringLiteral("Unable to write to ") + target);
        QVERIFY(!m_storage->SavedSinceLoad());
        QCOMPARE(readBytes(path()), before);
    }

    // Every show reloads: a move and a host typed since the last save are
    // undone. A show with a broken file shows nothing and stays quiet.
    void showReloadsEveryTime()
    {
        ErrorCollector errors;
        // After attachHooks, showing reloads and closing saves.
        m_storage->attachHooks();
        m_window->move(40, 60);
        m_window->leHost->setText(QStringLiteral("stored.host"));
        m_storage->SaveProps();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Two rounds show that every show reloads, not just the first.
        for (int round = 0; round < 2; ++round) {
            m_window->move(200 + round, 210);
            m_window->leHost->setFocus();
            m_window->leHost->selectAll();
            QTest::keyClicks(m_window->leHost, QStringLiteral("typed"));
            QCOMPARE(m_window->leHost->text(), QStringLiteral("typed"));
            m_window->hide();
            m_window->show();
            QCOMPARE(m_window->pos(), QPoint(40, 60));
            QCOMPARE(m_window->leHost->text(), QStringLiteral("stored.host"));
            QVERIFY(!m_storage->SavedSinceLoad());
        }

        // A section that is no object text: the show's load fails but must neither stop the show
        // nor report.
        writeBytes(path(), "[TfVeltrano]\r\nLine0='nonsense'\r\n");
        m_window->hide();
        m_window->show();
        QVERIFY(m_window->isVisible());
        QCOMPARE(errors.messages, QStringList());

        // Detached, a show no longer reloads, so the text set after the save stays.
        m_storage->detachHooks();
        m_storage->SaveProps();
        m_window->leHost->setText(QStringLiteral("unhooked"));
        m_window->hide();
        m_window->show();
        QCOMPARE(m_window->leHost->text(), QStringLiteral("unhooked"));
    }

    // A close saves; the destroy hook then skips until the next load. Save
    // failures of either go to the error box and stop nothing.
    void closeAndDestroyHooks()
    {
        ErrorCollector errors;
        m_storage->attachHooks();
        m_window->show();
        m_window->leHost->setText(QStringLiteral("at.close"));
        QVERIFY(m_window->close());
        QVERIFY(m_storage->SavedSinceLoad());
        // The close saved the unmoved 316,124 together with the host set just before it.
        QCOMPARE(m_manager->readLines(Section), hostLines(QStringLiteral("at.close"), 316, 124));

        QFile::remove(path());
        // Straight after a save, the destroy hook writes nothing, so the removed file stays
        // absent.
        m_storage->destroyHook();
        QVERIFY(!QFile::exists(path()));

        m_storage->LoadProps();
        // A load clears the saved flag, so now the destroy hook saves again.
        m_storage->destroyHook();
        QVERIFY(QFile::exists(path()));
        QCOMPARE(errors.messages, QStringList());

        // A path below the file cannot be created, so both the close and the destroy hook fail to
        // save.
        const QString target = path() + QStringLiteral("/Veltrano.ini");
        m_manager->setIniFileName(QFile::encodeName(target));
        m_window->show();
        QVERIFY(m_window->close());
        // The failed save does not keep the window open.
        QVERIFY(!m_window->isVisible());
        m_storage->destroyHook();
        const QString shown = QStringLiteral("Unable to write to ") + target + QLatin1Char('.');
        // Each failure is reported once, as the save message followed by a full stop.
        QCOMPARE(errors.messages, (QStringList{shown, shown}));
    }

    // While minimised or maximised, the position stored and set is the one
    // the window has when restored; the state itself is kept.
    void minimisedOrMaximisedUsesRestoredPosition_data()
    {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::newRow("maximised") << Qt::WindowMaximized;
        QTest::newRow("minimised") << Qt::WindowMinimized;
    }
    void minimisedOrMaximisedUsesRestoredPosition()
    {
        QFETCH(Qt::WindowState, state);
        m_window->move(40, 60);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->setWindowState(state);
        QTRY_COMPARE(m_window->windowState(), state);
        // The maximised geometry arrives after the state: wait until the
        // window fills the screen's available area.
        if (state == Qt::WindowMaximized)
            QTRY_COMPARE(m_window->frameGeometry(), m_window->screen()->availableGeometry());
        // The geometry in that state, kept to compare after the load.
        const QRect stateGeometry = m_window->geometry();
        m_storage->SaveProps();
        QCOMPARE(m_manager->readLines(Section).mid(1, 2), (QStringList{QStringLiteral("  Left = 40"), QStringLiteral("  Top = 60")}));

        // A file with a new restored position, 70,80.
        writeBytes(path(), iniBytes(asKeys(settingsObjectLines(70, 80, {QStringLiteral("          Text = 'm'")}))));
        m_storage->LoadProps();
        QCOMPARE(m_window->windowState(), state);
        // Nothing queued by the load may change the state afterwards.
        QCoreApplication::processEvents();
        QCOMPARE(m_window->windowState(), state);
        // A minimised window keeps its restored geometry as its geometry.
        if (state == Qt::WindowMaximized)
            QCOMPARE(m_window->geometry(), stateGeometry);
        // Restoring shows the loaded position with the size unchanged.
        m_window->showNormal();
        QTRY_COMPARE(m_window->geometry(), QRect(70, 80, 300, 100));
    }

    // Damaged files end in a clear message or are ignored, never in a crash;
    // afterwards a save still works wherever the file can be held whole.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("savable");
        // A fixed 8 KiB byte pattern that is not text.
        QByteArray binary;
        for (int i = 0; i < 8192; ++i)
            binary += static_cast<char>((i * 7919 + i / 3) & 0xFF);
        const QByteArray good = iniBytes(asKeys(hostLines(QStringLiteral("h"))));
        // 5000 keys, each opening one more object and none closing it.
        QByteArray deep = "[TfVeltrano]\r\n";
        for (int i = 0; i < 5000; ++i)
            deep += "Line" + QByteArray::number(i) + "='object a: T'\r\n";
        QTest::newRow("empty") << QByteArray() << QString() << true;
        QTest::newRow("truncated") << good.left(good.indexOf("Line8") - 20)
                                   << QStringLiteral("Invalid string constant on line 8") << true;
        QTest::newRow("binary") << binary << QString() << true;
        QTest::newRow("nonsense") << QByteArray("[TfVeltrano]\r\nLine0=\r\n==\r\n[TfVeltrano\r\nLine1=x")
                                  << QStringLiteral("Invalid stream format.") << true;
        QTest::newRow("deep nesting") << deep << QStringLiteral("END expected on line 65") << true;
        // Line0 opens the root, then 150000 keys of another name follow, each counted as an empty
        // line, so the error comes past all of them.
        QTest::newRow("many keys") << "[TfVeltrano]\r\nLine0='object a: T'\r\n" + QByteArray("k=v\r\n").repeated(150000)
                                   << QStringLiteral("Identifier expected on line 150002") << true;
        // A good section plus MaxFileSize bytes of padding exceeds IniFile::MaxFileSize: the load
        // reads nothing and raises nothing, and the save refuses to write.
        QTest::newRow("huge") << good + QByteArray(IniFile::MaxFileSize, '#') << QString() << false;
        const QString text = QString::fromLatin1(good);
        // UTF-16 text with its mark: the load finds no section and raises nothing, and the save
        // leaves the bytes as they were.
        QTest::newRow("UTF-16") << "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)
                                << QString() << false;
    }
    void badFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QFETCH(bool, savable);
        writeBytes(path(), file);
        m_window->leHost->setText(QStringLiteral("before"));
        QCOMPARE(loadError(), error);
        // Where no error is raised, nothing was applied, so the window keeps 316,124.
        if (error.isEmpty())
            QCOMPARE(m_window->pos(), QPoint(316, 124));
        if (savable) {
            QCOMPARE(saveError(), QString());
            // After the save, the section starts with the root's header, whatever it held before.
            QCOMPARE(m_manager->readLines(Section).mid(0, 1), QStringList{QStringLiteral("object fVeltrano: TfVeltrano")});
        } else {
            // A file that cannot be held whole is not rewritten: the save fails naming the file
            // and leaves its bytes.
            QCOMPARE(saveError(), QStringLiteral("Unable to write to ") + path());
            QCOMPARE(readBytes(path()), file);
        }
    }
};

// QTEST_MAIN rather than the GUI-less form, since these tests show the window and change its
// state.
QTEST_MAIN(TestPropStorage)
#include "tst_propstorage.moc"
