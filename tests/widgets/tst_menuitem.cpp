/*
 * Tests MenuItem, a menu action linked to another QAction. Each test builds its own item and
 * action on the stack, except the menu test, which parents the item to a real popup QMenu and
 * clicks it. Triggering the item runs the linked action, with that action as sender. The item's
 * check mark is its own state and only setCheckedState() changes it. Text and enabled state follow
 * the linked action. A separator, or an item whose action was deleted, does nothing when
 * triggered.
 */
#include "menuitem.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// Records who sent each triggered() it hears.
class SenderRecorder final : public QObject
{
    Q_OBJECT
public:
    // One entry per record() call, so size() counts the emissions and each entry shows which
    // object sent one.
    QList<QObject *> senders;
public Q_SLOTS:
    void record() { senders.append(sender()); }
};

class TestMenuItem final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void triggerRunsTheActionAsSender();
    void choosingInAMenuRunsTheActionOnce();
    void checkMarkNeverChangesByItself_data();
    void checkMarkNeverChangesByItself();
    void followsTheLinkedAction();
    void separatorAndLostActionDoNothing();
};

void TestMenuItem::triggerRunsTheActionAsSender()
{
    QAction action(QStringLiteral("Play"));
    SenderRecorder recorder;
    connect(&action, &QAction::triggered, &recorder, &SenderRecorder::record);
    MenuItem item;
    item.setLinkedAction(&action);

    item.trigger();

    QCOMPARE(recorder.senders.size(), 1);
    // The handler sees the linked action as sender, not the item.
    QCOMPARE(recorder.senders.first(), &action);
}

void TestMenuItem::choosingInAMenuRunsTheActionOnce()
{
    QAction action(QStringLiteral("Repeat"));
    QSignalSpy spy(&action, &QAction::triggered);
    QMenu menu;
    auto *item = new MenuItem(&menu);
    item->setLinkedAction(&action);
    item->setCheckedState(true);
    menu.addAction(item);

    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QPoint at = menu.actionGeometry(item).center();
    QTest::mouseMove(&menu, at);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, at);

    // Exactly one emission, even though a checkable item is clicked inside a real menu.
    QCOMPARE(spy.count(), 1);
    QVERIFY(item->isChecked());
    QVERIFY(!action.isChecked());
}

void TestMenuItem::checkMarkNeverChangesByItself_data()
{
    QTest::addColumn<bool>("checked");
    QTest::newRow("with mark") << true;
    QTest::newRow("without mark") << false;
}

void TestMenuItem::checkMarkNeverChangesByItself()
{
    QFETCH(bool, checked);
    QAction action(QStringLiteral("Shuffle"));
    MenuItem item;
    item.setLinkedAction(&action);
    item.setCheckedState(checked);
    // Setting a checked state makes the item checkable in both rows, including when the state is
    // false.
    QVERIFY(item.isCheckable());
    QCOMPARE(item.isChecked(), checked);

    // The handler sees the mark as it was while it runs.
    QList<bool> markDuringHandler;
    connect(&action, &QAction::triggered, this, [&] { markDuringHandler.append(item.isChecked()); });
    item.trigger();
    item.trigger();

    // With checked true, the handler records {true, true}, so neither trigger flips the mark.
    QCOMPARE(markDuringHandler, QList<bool>({checked, checked}));
    QCOMPARE(item.isChecked(), checked);
    QCOMPARE(item.checkedState(), checked);

    // Only the program moves it.
    item.setCheckedState(!checked);
    QCOMPARE(item.isChecked(), !checked);
}

void TestMenuItem::followsTheLinkedAction()
{
    QAction action(QStringLiteral("E&xit"));
    MenuItem item;
    item.setLinkedAction(&action);
    // The text is taken unchanged, access-key ampersand included.
    QCOMPARE(item.text(), QStringLiteral("E&xit"));

    action.setText(QStringLiteral("Prevoius"));
    // Changes made after linking still reach the item.
    QCOMPARE(item.text(), QStringLiteral("Prevoius"));
    action.setEnabled(false);
    QVERIFY(!item.isEnabled());
}

void TestMenuItem::separatorAndLostActionDoNothing()
{
    MenuItem separator;
    separator.setSeparator(true);
    QVERIFY(separator.isSeparator());
    // The only requirement is that triggering a separator does not fail.
    separator.trigger();

    auto *action = new QAction(QStringLiteral("Stop"));
    MenuItem item;
    item.setLinkedAction(action);
    delete action;
    item.trigger();
    QVERIFY(!item.linkedAction());
}

QTEST_MAIN(TestMenuItem)
#include "tst_menuitem.moc"
