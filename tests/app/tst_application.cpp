/*
 * Table-driven tests of Application's static helpers: the title taken from the executable's path,
 * the text shown in the error box, guard's reporting of exceptions, and the choice of Qt platform.
 * Each _data slot lists rows that its test slot fetches and checks with one call. ErrorCollector
 * takes what the error box would show, so guard is checked without a dialog.
 */
#include "application.h"
#include "errorcollector.h"

#include <QtTest>

class TestApplication final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the rule: the file name up to its first dot, its first character kept and the
    // rest lower-cased ("myRemote" gives "myremote"). A leading dot gives an empty title, and 300
    // 'A's are cut to 255 characters, one 'A' then 254 'a'.
    void title_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain binary") << "/opt/veltrano/Veltrano" << "Veltrano";
        QTest::newRow("windows name") << "C:\\Programs\\ABC.DEF.EXE" << "Abc";
        QTest::newRow("mixed case") << "/x/VELTRANO.exe" << "Veltrano";
        QTest::newRow("renamed") << "/x/myRemote" << "myremote";
        QTest::newRow("lower first kept") << "/x/veltrano" << "veltrano";
        QTest::newRow("dot first") << "/x/.hidden" << "";
        QTest::newRow("one letter") << "/x/v" << "v";
        QTest::newRow("long name") << QString(QStringLiteral("/x/") + QString(300, QLatin1Char('A')))
                                   << QString(QLatin1Char('A') + QString(254, QLatin1Char('a')));
    }
    void title()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(Application::titleFromExecutable(path), title);
    }

    // A full stop is added after a letter (a Latin-1 one included), a digit, a slash or a colon.
    // Nothing is added after '.', ')', a blank, a comma, '-', '!' or CR LF, and empty text stays
    // empty.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends in full stop") << "Connection Closed Gracefully." << "Connection Closed Gracefully.";
        QTest::newRow("ends in letter") << "Invalid class typecast" << "Invalid class typecast.";
        QTest::newRow("ends in paren") << "failed (x)" << "failed (x)";
        QTest::newRow("ends in blank") << "Operation would block. " << "Operation would block. ";
        QTest::newRow("ends in comma") << "a," << "a,";
        QTest::newRow("ends in minus") << "a-" << "a-";
        QTest::newRow("ends in bang") << "a!" << "a!";
        QTest::newRow("ends in digit") << "line 7" << "line 7.";
        QTest::newRow("ends in slash") << "a/" << "a/.";
        QTest::newRow("ends in colon") << "a:" << "a:.";
        QTest::newRow("ends in quote") << "'abc' is not a valid integer value" << "'abc' is not a valid integer value.";
        QTest::newRow("ends in high byte") << QString::fromLatin1("caf\xe9") << QString::fromLatin1("caf\xe9.");
        QTest::newRow("ends in CR LF") << "Socket Error # 1\r\n" << "Socket Error # 1\r\n";
        QTest::newRow("empty") << "" << "";
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Application::errorBoxText(message), shown);
    }

    // Each guard call reports what its function throws and returns, so the third call still runs
    // and sets after.
    void guardShowsAndGoesOn()
    {
        ErrorCollector box;
        bool after = false;
        Application::guard([] { throw ESocketError(10061, QStringLiteral("Socket Error # 10061\r\nConnection refused.")); });
        Application::guard([] { throw std::runtime_error("plain"); });
        Application::guard([&] { after = true; });
        QVERIFY(after);
        // CR LF shows as a line break; the title is the executable's.
        QCOMPARE(box.messages,
                 QStringList({QStringLiteral("Socket Error # 10061\nConnection refused."), QStringLiteral("plain.")}));
        QCOMPARE(box.titles.value(0), Application::title());
        // The test binary's name starts in lower case, so it is kept as the title unchanged.
        QCOMPARE(Application::title(), QStringLiteral("tst_application"));
    }

    // Only a DISPLAY with nothing chosen gives "xcb;wayland", X11 listed first. A choice made by
    // the user, or no X server at all, gives an empty result.
    void platform_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("platform");
        QTest::newRow("an X server, nothing chosen") << QByteArray(":0") << QByteArray() << QByteArray("xcb;wayland");
        QTest::newRow("XWayland's display") << QByteArray(":1") << QByteArray() << QByteArray("xcb;wayland");
        QTest::newRow("the user chose Wayland") << QByteArray(":0") << QByteArray("wayland") << QByteArray();
        QTest::newRow("the user chose X11") << QByteArray(":0") << QByteArray("xcb") << QByteArray();
        QTest::newRow("no X server") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("no X server, Wayland chosen") << QByteArray() << QByteArray("wayland") << QByteArray();
    }
    void platform()
    {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, platform);
        QCOMPARE(Application::preferredPlatform(display, chosen), platform);
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
