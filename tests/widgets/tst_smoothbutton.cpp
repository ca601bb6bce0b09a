/*
 * Tests SmoothButton, a button tied to a QAction, by playing mouse scripts on it and counting the
 * action's triggered() emissions. init() builds a fresh active host window before each test,
 * holding the action and the button, and cleanup() destroys it. Only a left click released on the
 * button triggers. Keys and focus play no part, the caption stays independent of the action's
 * text, and the enabled state follows the action. A deleted action leaves a button that ignores
 * clicks.
 */
#include "mousescript.h"
#include "smoothbutton.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestSmoothButton final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void mouse_data();
    void mouse();
    void keysDoNothing();
    void showsItsOwnCaption();
    void followsTheActionsEnabledState();

private:
    // Owns the action and the button through Qt parenting, so resetting it frees all three.
    std::unique_ptr<QWidget> m_host;
    QAction *m_action = nullptr;
    // Non-owning, like m_action; both point into m_host and are cleared in cleanup().
    SmoothButton *m_button = nullptr;
};

void TestSmoothButton::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(200, 60);
    // The action's text differs from the caption set below, which showsItsOwnCaption() relies on.
    m_action = new QAction(QStringLiteral("Prevoius"), m_host.get());
    m_button = new SmoothButton(m_host.get());
    // The button spans x 6 to 92 and y 28 to 52 in the 200x60 host, which leaves host pixels right
    // of, below and left of it for the release-outside rows.
    m_button->setGeometry(6, 28, 87, 25);
    m_button->setCaption(QStringLiteral("Previous"));
    m_button->setAction(m_action);
    m_host->show();
    // Active, not only exposed: the tests check that a click gives no focus,
    // which only a window that has the focus to give can show.
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
}

void TestSmoothButton::cleanup()
{
    m_host.reset();
    m_button = nullptr;
    m_action = nullptr;
}

void TestSmoothButton::mouse_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("triggers");

    // Each row's script is played on the button; triggers is the expected count of triggered()
    // emissions, as the row name describes.
    QTest::newRow("click") << "PR" << 1;
    QTest::newRow("release on the last pixel") << "PE" << 1;
    QTest::newRow("double click sends once") << "PRDR" << 1;
    QTest::newRow("two separate clicks") << "PRPR" << 2;
    QTest::newRow("release right of it") << "PO" << 0;
    QTest::newRow("release below it") << "PU" << 0;
    QTest::newRow("release left of it") << "PL" << 0;
    QTest::newRow("right click") << "pr" << 0;
    QTest::newRow("middle click") << "mn" << 0;
    QTest::newRow("stray release") << "R" << 0;
}

void TestSmoothButton::mouse()
{
    QFETCH(QString, script);
    QFETCH(int, triggers);

    QSignalSpy spy(m_action, &QAction::triggered);
    playMouseScript(m_button, script);
    QCOMPARE(spy.count(), triggers);
    // Every script, including those released outside, ends with the button no longer held.
    QVERIFY(!m_button->isPressed());
}

void TestSmoothButton::keysDoNothing()
{
    QCOMPARE(m_button->focusPolicy(), Qt::NoFocus);
    QSignalSpy spy(m_action, &QAction::triggered);
    playMouseScript(m_button, QStringLiteral("PR"));
    QVERIFY(!m_button->hasFocus());
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_P}) {
        QTest::keyClick(m_button, key);
        QTest::keyClick(m_host.get(), key);
    }
    // The single emission comes from the scripted click; none of the eight key clicks adds one.
    QCOMPARE(spy.count(), 1);
}

void TestSmoothButton::showsItsOwnCaption()
{
    QCOMPARE(m_button->caption(), QStringLiteral("Previous"));
    m_action->setText(QStringLiteral("Something else"));
    // Changing the action's text leaves the caption unchanged.
    QCOMPARE(m_button->caption(), QStringLiteral("Previous"));

    // A parentless second button repeats the check with another action.
    SmoothButton other;
    other.setCaption(QStringLiteral("Next"));
    QAction next(QStringLiteral("Next action"));
    other.setAction(&next);
    QCOMPARE(other.caption(), QStringLiteral("Next"));
}

void TestSmoothButton::followsTheActionsEnabledState()
{
    m_action->setEnabled(false);
    // Disabling the action disables the button, so the click below sends nothing.
    QVERIFY(!m_button->isEnabled());
    QSignalSpy spy(m_action, &QAction::triggered);
    playMouseScript(m_button, QStringLiteral("PR"));
    QCOMPARE(spy.count(), 0);

    m_action->setEnabled(true);
    QVERIFY(m_button->isEnabled());
    playMouseScript(m_button, QStringLiteral("PR"));
    QCOMPARE(spy.count(), 1);

    // The action going away leaves a button that does nothing, safely.
    delete m_action;
    // Deleting a child QObject removes it from its parent, so the host's later destruction does
    // not delete it again.
    m_action = nullptr;
    playMouseScript(m_button, QStringLiteral("PR"));
    // The button's action() reads null once the action is gone.
    QVERIFY(!m_button->action());
}

QTEST_MAIN(TestSmoothButton)
#include "tst_smoothbutton.moc"
