/*
 * Tests TrayIcon, a wrapper around a QSystemTrayIcon. Activation reasons map to the click signal,
 * and the same counts arise whether they arrive through Qt's activated() signal or through
 * handleActivation() directly. The hint becomes the tooltip, cut at the first '|' and to at most
 * 63 UTF-16 units without splitting a surrogate pair. The last test runs the icon on a platform
 * that has no notification area.
 */
#include "appicon.h"
#include "trayicon.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

class TestTrayIcon final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void activation_data();
    void activation();
    void tip_data();
    void tip();
    void runsWithoutNotificationArea();
};

void TestTrayIcon::activation_data()
{
    using R = QSystemTrayIcon;
    // Reasons are stored as plain ints and cast back to ActivationReason where they are used.
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<int>("clicks");

    QTest::newRow("left click") << QList<int>{R::Trigger} << 1;
    // Qt reports a double click as the first press's Trigger, then DoubleClick.
    QTest::newRow("double click") << QList<int>{R::Trigger, R::DoubleClick} << 1;
    // Each Trigger counts, so two give 2, while the DoubleClick row adds nothing beyond its
    // Trigger.
    QTest::newRow("two clicks") << QList<int>{R::Trigger, R::Trigger} << 2;
    QTest::newRow("right click") << QList<int>{R::Context} << 0;
    QTest::newRow("middle click") << QList<int>{R::MiddleClick} << 0;
    // Context, MiddleClick and Unknown all produce no click.
    QTest::newRow("unknown") << QList<int>{R::Unknown} << 0;
}

void TestTrayIcon::activation()
{
    QFETCH(QList<int>, reasons);
    QFETCH(int, clicks);

    TrayIcon tray;
    QSignalSpy spy(&tray, &TrayIcon::click);
    // Through Qt's own signal, the way the platform reports it.
    for (int reason : reasons)
        Q_EMIT tray.systemTrayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(spy.count(), clicks);

    // Cleared so the direct handleActivation() calls are counted on their own and must match the
    // signal path.
    spy.clear();
    for (int reason : reasons)
        tray.handleActivation(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(spy.count(), clicks);
}

void TestTrayIcon::tip_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("tip");

    // 63 is the cut length: the 64-character row loses its final 'b'.
    const QString sixtyThree(63, QLatin1Char('a'));
    QTest::newRow("plain") << "Veltrano" << "Veltrano";
    QTest::newRow("up to the bar") << "Veltrano|long help" << "Veltrano";
    // A bar at the start leaves an empty tooltip.
    QTest::newRow("bar first") << "|long help" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("63 characters") << sixtyThree << sixtyThree;
    QTest::newRow("64 characters") << (sixtyThree + QLatin1Char('b')) << sixtyThree;
    // A pair straddling the cut goes whole rather than leave half a character.
    QTest::newRow("surrogate at the cut")
        << (QString(62, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8E\xB5") + QLatin1Char('z'))
        << QString(62, QLatin1Char('a'));
}

void TestTrayIcon::tip()
{
    QFETCH(QString, hint);
    QFETCH(QString, tip);

    TrayIcon tray;
    tray.setHint(hint);
    // hint() keeps the full string, bar and overflow included; only the tooltip is shortened.
    QCOMPARE(tray.hint(), hint);
    QCOMPARE(tray.systemTrayIcon()->toolTip(), tip);
}

void TestTrayIcon::runsWithoutNotificationArea()
{
    // The offscreen platform has no notification area: the icon is wanted
    // but not there, and nothing breaks.
    QWidget window;
    // The menu belongs to the window, not the tray; tray is destroyed first, so the menu outlives
    // it.
    auto *menu = new QMenu(&window);
    TrayIcon tray;
    tray.setHint(QStringLiteral("Veltrano"));
    tray.setIcon(veltranoIcon());
    tray.setPopupMenu(menu);
    tray.setActive(true);

    QVERIFY(tray.isActive());
    // Active means wanted; actual visibility follows the platform's tray availability, which is
    // false offscreen.
    QCOMPARE(tray.isVisible(), QSystemTrayIcon::isSystemTrayAvailable());
    QCOMPARE(tray.popupMenu(), menu);
    // The popup menu is also handed to the wrapped icon as its context menu.
    QCOMPARE(tray.systemTrayIcon()->contextMenu(), menu);
    QVERIFY(!tray.icon().isNull());

    tray.setActive(false);
    QVERIFY(!tray.isActive());
    // Deactivating hides the icon whatever the platform offers.
    QVERIFY(!tray.isVisible());
}

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
