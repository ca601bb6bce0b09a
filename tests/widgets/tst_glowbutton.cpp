/*
 * Tests GlowButton through QTest mouse and key events sent straight to the button, with a new host
 * window for each test function. init builds a shown, active 100x60 host holding a 59x27
 * check-style button captioned "Repeat", and cleanup deletes the host and the button with it.
 * mouse plays each mouse_data row as a letter script through playMouseScript, then compares the
 * clicked count and the down state. The other functions check the repaint on press, that keys
 * never click, that setDown sends no click, and that an unchanged caption paints nothing.
 */
#include "glowbutton.h"
#include "mousescript.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestGlowButton final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void mouse_data();
    void mouse();
    void pressFlipsAndRepaintsBeforeRelease();
    void keys_data();
    void keys();
    void setDownSendsNothing();
    void sameCaptionRepaintsNothing();

private:
    // Owns the host. The button is its child, so resetting the host in cleanup deletes the button;
    // m_button is only a borrowed pointer and is cleared alongside.
    std::unique_ptr<QWidget> m_host;
    GlowButton *m_button = nullptr;
};

void TestGlowButton::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(100, 60);
    m_button = new GlowButton(m_host.get());
    // At 59x27 the script's middle point, rect().center(), is (29, 13), and the E release lands at
    // (58, 26), still inside the button.
    m_button->setGeometry(2, 2, 59, 27);
    m_button->setCaption(QStringLiteral("Repeat"));
    m_button->setButtonStyle(GlowButton::bsCheck);
    m_host->show();
    // Active, not only exposed: the tests check that a click gives no focus,
    // which only a window that has the focus to give can show.
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
}

void TestGlowButton::cleanup()
{
    m_host.reset();
    m_button = nullptr;
}

void TestGlowButton::mouse_data()
{
    QTest::addColumn<GlowButton::ButtonStyle>("style");
    QTest::addColumn<bool>("downBefore");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("downAfter");
    QTest::addColumn<int>("clicks");

    const auto check = GlowButton::bsCheck;
    const auto push = GlowButton::bsButton;
    // A check-style click toggles down once for each press-release pair inside the button. A
    // release outside it (O, U or L) gives no click and keeps the state from before the press.
    QTest::newRow("check: click from up") << check << false << "PR" << true << 1;
    QTest::newRow("check: click from down") << check << true << "PR" << false << 1;
    QTest::newRow("check: release on the last pixel") << check << false << "PE" << true << 1;
    QTest::newRow("check: release right of it, from up") << check << false << "PO" << false << 0;
    QTest::newRow("check: release below it, from down") << check << true << "PU" << true << 0;
    QTest::newRow("check: release left of it, from down") << check << true << "PL" << true << 0;
    QTest::newRow("check: double click is two clicks") << check << false << "PRDR" << false << 2;
    // Five presses, each with its release, toggle from up five times and end down. The D presses
    // count as presses, as in the double-click row.
    QTest::newRow("check: five quick clicks") << check << false << "PRDRPRDRPR" << true << 5;
    QTest::newRow("check: right click") << check << false << "pr" << false << 0;
    QTest::newRow("check: middle click, down") << check << true << "mn" << true << 0;
    // A right press and release inside a held left press must neither click nor end the left
    // press.
    QTest::newRow("check: right press during a left press") << check << false << "PprR" << true << 1;
    QTest::newRow("check: stray release") << check << false << "R" << false << 0;
    QTest::newRow("push: click") << push << false << "PR" << false << 1;
    QTest::newRow("push: release outside") << push << false << "PO" << false << 0;
    QTest::newRow("push: double click is two clicks") << push << false << "PRDR" << false << 2;
    QTest::newRow("push: right click") << push << false << "pr" << false << 0;
}

void TestGlowButton::mouse()
{
    QFETCH(GlowButton::ButtonStyle, style);
    QFETCH(bool, downBefore);
    QFETCH(QString, script);
    QFETCH(bool, downAfter);
    QFETCH(int, clicks);

    m_button->setButtonStyle(style);
    m_button->setDown(downBefore);
    QSignalSpy spy(m_button, &GlowButton::clicked);
    // The handler must already see the new state when the click arrives.
    QList<bool> downAtClick;
    connect(m_button, &GlowButton::clicked, this, [&] { downAtClick.append(m_button->down()); });

    playMouseScript(m_button, script);

    QCOMPARE(spy.count(), clicks);
    QCOMPARE(m_button->down(), downAfter);
    // Every script ends with no left press held, so the pressed state must be clear whether the
    // release landed inside, landed outside or never followed a press.
    QVERIFY(!m_button->isPressed());
    // The clicks > 0 test keeps last() off an empty list.
    if (style == GlowButton::bsCheck && clicks > 0)
        QCOMPARE(downAtClick.last(), downAfter);
}

void TestGlowButton::pressFlipsAndRepaintsBeforeRelease()
{
    PaintCounter paints(m_button);
    QSignalSpy spy(m_button, &GlowButton::clicked);

    QTest::mousePress(m_button, Qt::LeftButton, {}, m_button->rect().center());
    // No event loop has run since the press: the repaint happened inside it.
    QVERIFY(m_button->down());
    QVERIFY(paints.count > 0);
    // The click waits for the release.
    QCOMPARE(spy.count(), 0);

    QTest::mouseRelease(m_button, Qt::LeftButton, {}, m_button->rect().center());
    QCOMPARE(spy.count(), 1);
}

void TestGlowButton::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("enter") << int(Qt::Key_Enter) << int(Qt::NoModifier);
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("alt+r") << int(Qt::Key_R) << int(Qt::AltModifier);
    QTest::newRow("r") << int(Qt::Key_R) << int(Qt::NoModifier);
}

void TestGlowButton::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    QCOMPARE(m_button->focusPolicy(), Qt::NoFocus);
    QSignalSpy spy(m_button, &GlowButton::clicked);

    // A click does not give it focus either.
    playMouseScript(m_button, QStringLiteral("PR"));
    QVERIFY(!m_button->hasFocus());
    QCOMPARE(spy.count(), 1);

    // The key goes to the button and then to its host. Neither route may click or toggle, so down
    // stays where the PR click left it, turned on from up.
    QTest::keyClick(m_button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClick(m_host.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spy.count(), 1);
    QVERIFY(m_button->down());
}

void TestGlowButton::setDownSendsNothing()
{
    QSignalSpy spy(m_button, &GlowButton::clicked);
    m_button->setDown(true);
    QVERIFY(m_button->down());
    m_button->setDown(false);
    QVERIFY(!m_button->down());
    QCOMPARE(spy.count(), 0);

    // Set from code while a press is held: the program's value stands even
    // when the press ends outside.
    QTest::mousePress(m_button, Qt::LeftButton, {}, m_button->rect().center());
    m_button->setDown(true);
    // This point is one pixel right of the button, so the press ends outside with no click.
    QTest::mouseRelease(m_button, Qt::LeftButton, {}, QPoint(m_button->width(), 1));
    QVERIFY(m_button->down());
    QCOMPARE(spy.count(), 0);
}

void TestGlowButton::sameCaptionRepaintsNothing()
{
    PaintCounter paints(m_button);
    // Flushes any paints still pending from init before the count is zeroed, so only the caption
    // changes are counted.
    QCoreApplication::processEvents();
    paints.count = 0;

    m_button->setCaption(QStringLiteral("Repeat"));
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);

    m_button->setCaption(QStringLiteral("Shuffle"));
    // Polled, since a changed caption may schedule its repaint through the event loop rather than
    // paint at once.
    QTRY_VERIFY(paints.count > 0);
    QCOMPARE(m_button->caption(), QStringLiteral("Shuffle"));
}

QTEST_MAIN(TestGlowButton)
#include "tst_glowbutton.moc"
