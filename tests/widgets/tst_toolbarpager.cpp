#include "toolbarpage.h"
#include "toolbarpager.h"
#include "windowdrag.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestToolBarPager final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout();
    void captionStartsNoFurtherLeftThan100_data();
    void captionStartsNoFurtherLeftThan100();
    void tabClickShowsItsPage();
    void captionButtons_data();
    void captionButtons();
    void closeButtonClosesTheWindow();
    void folding_data();
    void folding();
    void doubleClickOnCaptionBarChangesNothing();
    void leftDragMovesTheWindow();
    void windowManagerAskedOnlyOnceThePointerMoves_data();
    void windowManagerAskedOnlyOnceThePointerMoves();
    void rightPressOpensSystemMenu();

private:
    std::unique_ptr<QWidget> m_window;
    ToolBarPager *m_pager = nullptr;
    ToolBarPage *m_controls = nullptr;
    ToolBarPage *m_settings = nullptr;
};

void TestToolBarPager::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->setGeometry(316, 124, 450, 137);
    m_pager = new ToolBarPager(m_window.get());
    m_pager->setGeometry(0, 0, 450, 137);
    m_pager->setCaption(QStringLiteral("Veltrano"));
    m_controls = new ToolBarPage;
    m_controls->setCaption(QStringLiteral("Controls"));
    m_settings = new ToolBarPage;
    m_settings->setCaption(QStringLiteral("Settings"));
    m_pager->addPage(m_controls);
    m_pager->addPage(m_settings);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestToolBarPager::cleanup()
{
    WindowDrag::setRequestHandler({});
    m_window.reset();
}

void TestToolBarPager::layout()
{
    QCOMPARE(m_pager->activePage(), m_controls);
    QCOMPARE(m_controls->parentWidget(), m_pager);
    QCOMPARE(m_controls->geometry(), QRect(4, 53, 442, 79));
    QCOMPARE(m_settings->geometry(), QRect(4, 53, 442, 79));
    QVERIFY(m_controls->isVisible());
    QVERIFY(!m_settings->isVisible());

    QCOMPARE(m_pager->captionButtonRect(ToolBarPager::cbClose), QRect(428, 4, 16, 16));
    QCOMPARE(m_pager->captionButtonRect(ToolBarPager::cbMaximize), QRect(410, 4, 16, 16));
    QCOMPARE(m_pager->captionButtonRect(ToolBarPager::cbMinimize), QRect(392, 4, 16, 16));
    QVERIFY(!m_pager->isCaptionButtonEnabled(ToolBarPager::cbMaximize));

    // Tabs sit in the row between the caption bar and the pages, side by side.
    const QRect tab0 = m_pager->tabRect(0);
    const QRect tab1 = m_pager->tabRect(1);
    QVERIFY(tab0.top() >= ToolBarPager::CaptionHeight && tab0.bottom() < ToolBarPager::TabRowBottom);
    QVERIFY(tab1.left() > tab0.right());
}

void TestToolBarPager::captionStartsNoFurtherLeftThan100_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("caption");
    QTest::newRow("wide, short caption") << 450 << "Veltrano";
    QTest::newRow("narrow, long caption") << 301 << "Veltrano remote control for a media player";
}

void TestToolBarPager::captionStartsNoFurtherLeftThan100()
{
    QFETCH(int, width);
    QFETCH(QString, caption);
    m_pager->resize(width, m_pager->height());
    m_pager->setCaption(caption);
    const QRect text = m_pager->captionTextRect();
    QVERIFY(text.left() >= ToolBarPager::MinCaptionLeft);
    // Centred unless the minimum pushes it right.
    const int centred = (width - text.width()) / 2;
    if (centred >= ToolBarPager::MinCaptionLeft)
        QCOMPARE(text.left(), centred);
    QVERIFY(text.right() < m_pager->captionButtonRect(ToolBarPager::cbMinimize).left());
}

void TestToolBarPager::tabClickShowsItsPage()
{
    QSignalSpy spy(m_pager, &ToolBarPager::activePageChanged);

    QTest::mouseClick(m_pager, Qt::LeftButton, {}, m_pager->tabRect(1).center());
    QCOMPARE(m_pager->activePage(), m_settings);
    QVERIFY(m_settings->isVisible());
    QVERIFY(!m_controls->isVisible());

    // Clicking the tab already shown changes nothing.
    QTest::mouseClick(m_pager, Qt::LeftButton, {}, m_pager->tabRect(1).center());
    QCOMPARE(spy.count(), 1);

    QTest::mouseClick(m_pager, Qt::LeftButton, {}, m_pager->tabRect(0).center());
    QCOMPARE(m_pager->activePage(), m_controls);
    QVERIFY(m_controls->isVisible());
    QVERIFY(!m_settings->isVisible());
    QCOMPARE(spy.count(), 2);
}

void TestToolBarPager::captionButtons_data()
{
    QTest::addColumn<ToolBarPager::CaptionButton>("button");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<int>("minClicks");

    QTest::newRow("minimise") << ToolBarPager::cbMinimize << true << 1;
    QTest::newRow("minimise, released outside") << ToolBarPager::cbMinimize << false << 0;
    QTest::newRow("maximise is disabled") << ToolBarPager::cbMaximize << true << 0;
    QTest::newRow("close, released outside") << ToolBarPager::cbClose << false << 0;
}

void TestToolBarPager::captionButtons()
{
    QFETCH(ToolBarPager::CaptionButton, button);
    QFETCH(bool, releaseInside);
    QFETCH(int, minClicks);

    QSignalSpy minSpy(m_pager, &ToolBarPager::minButtonClicked);
    QSignalSpy closeSpy(m_pager, &ToolBarPager::closeButtonClicked);
    const QRect r = m_pager->captionButtonRect(button);
    const QRect before = m_window->geometry();

    QTest::mousePress(m_pager, Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(m_pager, Qt::LeftButton, {}, releaseInside ? r.center() : QPoint(r.center().x(), 40));

    QCOMPARE(minSpy.count(), minClicks);
    QCOMPARE(closeSpy.count(), 0);
    // The minimise button only reports; it neither minimises nor moves anything.
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isMinimized());
    QCOMPARE(m_window->geometry(), before);
}

void TestToolBarPager::closeButtonClosesTheWindow()
{
    QSignalSpy closeSpy(m_pager, &ToolBarPager::closeButtonClicked);
    QSignalSpy minSpy(m_pager, &ToolBarPager::minButtonClicked);
    QTest::mouseClick(m_pager, Qt::LeftButton, {}, m_pager->captionButtonRect(ToolBarPager::cbClose).center());
    QCOMPARE(closeSpy.count(), 1);
    QCOMPARE(minSpy.count(), 0);
    QVERIFY(!m_window->isVisible());
}

void TestToolBarPager::folding_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("height");

    QTest::newRow("301") << QList<int>{301} << 137;
    QTest::newRow("300 from open") << QList<int>{300} << 137;
    QTest::newRow("299 folds") << QList<int>{299} << 27;
    QTest::newRow("299, 300 stays folded") << QList<int>{299, 300} << 27;
    QTest::newRow("299, 301 unfolds") << QList<int>{299, 301} << 137;
    QTest::newRow("299, 300, 301 unfolds") << QList<int>{299, 300, 301} << 137;
    QTest::newRow("299, 200, 450 unfolds") << QList<int>{299, 200, 450} << 137;
    QTest::newRow("unfold, fold again") << QList<int>{100, 400, 299} << 27;
}

void TestToolBarPager::folding()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, height);

    // The window drives only the pager's width, as a top-aligned pager's owner does.
    for (int w : widths)
        m_pager->resize(w, m_pager->height());

    QCOMPARE(m_pager->height(), height);
    QCOMPARE(m_pager->isFolded(), height == ToolBarPager::CaptionHeight);
    // Pages keep their size; folding only cuts them off.
    QCOMPARE(m_controls->height(), 79);
}

void TestToolBarPager::doubleClickOnCaptionBarChangesNothing()
{
    QSignalSpy minSpy(m_pager, &ToolBarPager::minButtonClicked);
    QSignalSpy closeSpy(m_pager, &ToolBarPager::closeButtonClicked);
    const QRect before = m_window->geometry();
    const QPoint at(200, 12);

    QTest::mousePress(m_pager, Qt::LeftButton, {}, at);
    QTest::mouseRelease(m_pager, Qt::LeftButton, {}, at);
    QTest::mouseDClick(m_pager, Qt::LeftButton, {}, at);
    QTest::mouseRelease(m_pager, Qt::LeftButton, {}, at);

    QCOMPARE(m_window->geometry(), before);
    QCOMPARE(m_pager->geometry(), QRect(0, 0, 450, 137));
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isMaximized());
    QCOMPARE(m_pager->activePage(), m_controls);
    QCOMPARE(minSpy.count() + closeSpy.count(), 0);
}

void TestToolBarPager::leftDragMovesTheWindow()
{
    const QPoint start = m_window->pos();
    const QPoint press(200, 12);

    QTest::mousePress(m_pager, Qt::LeftButton, {}, press);
    QTest::mouseMove(m_pager, press + QPoint(30, 20));
    QCOMPARE(m_window->pos(), start + QPoint(30, 20));
    // The window followed, so the mouse now sits at press + 40,25 - 30,20 in the pager.
    QTest::mouseMove(m_pager, press + QPoint(10, 5));
    QCOMPARE(m_window->pos(), start + QPoint(40, 25));
    QTest::mouseRelease(m_pager, Qt::LeftButton, {}, press);
    QCOMPARE(m_window->pos(), start + QPoint(40, 25));

    // After the release moving the mouse moves nothing.
    QTest::mouseMove(m_pager, press + QPoint(50, 5));
    QCOMPARE(m_window->pos(), start + QPoint(40, 25));

    // A drag that starts on a tab or on a caption button moves nothing.
    for (const QPoint from : {m_pager->tabRect(0).center(), m_pager->captionButtonRect(ToolBarPager::cbMaximize).center()}) {
        const QPoint here = m_window->pos();
        QTest::mousePress(m_pager, Qt::LeftButton, {}, from);
        QTest::mouseMove(m_pager, from + QPoint(15, 15));
        QTest::mouseRelease(m_pager, Qt::LeftButton, {}, from + QPoint(15, 15));
        QCOMPARE(m_window->pos(), here);
    }
}

// A tap on the caption bar (press and release, no movement) is a click.
// Where the program places its window (here, offscreen), a drag moves it by
// the pointer's travel from the program's own mouse events and asks the
// window system nothing. Where it hands drags over (a handler stands in for
// the window system), the window system is never asked for a tap, so it
// cannot be left following the pointer, and a drag asks it once, at the
// first movement.
void TestToolBarPager::windowManagerAskedOnlyOnceThePointerMoves_data()
{
    QTest::addColumn<QList<QPoint>>("moves"); // while the button is held, from the press
    QTest::addColumn<bool>("handOver");       // whether drags are handed to the window system
    QTest::addColumn<bool>("taken");          // whether the window system takes the move
    QTest::addColumn<int>("requests");
    QTest::addColumn<QPoint>("followed"); // how far the window follows the pointer itself

    QTest::newRow("own, tap") << QList<QPoint>{} << false << false << 0 << QPoint();
    QTest::newRow("own, held without moving") << QList<QPoint>{QPoint(), QPoint()} << false << false << 0 << QPoint();
    QTest::newRow("own, drag") << QList<QPoint>{QPoint(1, 0), QPoint(30, 20)} << false << false << 0 << QPoint(30, 20);
    QTest::newRow("tap") << QList<QPoint>{} << true << true << 0 << QPoint();
    QTest::newRow("tap, nothing to take") << QList<QPoint>{} << true << false << 0 << QPoint();
    QTest::newRow("held without moving") << QList<QPoint>{QPoint(), QPoint()} << true << true << 0 << QPoint();
    QTest::newRow("drag, taken") << QList<QPoint>{QPoint(1, 0), QPoint(30, 20)} << true << true << 1 << QPoint();
    QTest::newRow("drag, declined") << QList<QPoint>{QPoint(0, 1), QPoint(30, 20)} << true << false << 1 << QPoint(30, 20);
}

void TestToolBarPager::windowManagerAskedOnlyOnceThePointerMoves()
{
    QFETCH(QList<QPoint>, moves);
    QFETCH(bool, handOver);
    QFETCH(bool, taken);
    QFETCH(int, requests);
    QFETCH(QPoint, followed);

    QList<Qt::Edges> asked;
    if (handOver) {
        WindowDrag::setRequestHandler([&](QWindow *window, Qt::Edges edges) {
            if (window != m_window->windowHandle())
                return false;
            asked.append(edges);
            return taken;
        });
    }
    const QPoint start = m_window->pos();
    const QPoint press(200, 12);
    const QPoint pressGlobal = m_pager->mapToGlobal(press);
    QTest::mousePress(m_pager, Qt::LeftButton, {}, press);
    // The pointer's way on the screen, wherever the window now stands.
    for (const QPoint &by : moves)
        QTest::mouseMove(m_pager, m_pager->mapFromGlobal(pressGlobal + by));
    QTest::mouseRelease(m_pager, Qt::LeftButton, {}, m_pager->mapFromGlobal(pressGlobal + moves.value(moves.size() - 1)));
    QCOMPARE(asked, QList<Qt::Edges>(requests, Qt::Edges()));
    QCOMPARE(m_window->pos(), start + followed);
    QVERIFY(!m_pager->isMoving());

    // With the button up, the pointer moves nothing and asks nothing.
    QTest::mouseMove(m_pager, press + QPoint(40, 5));
    QTest::mouseMove(m_pager, press + QPoint(-40, 9));
    QCOMPARE(asked.size(), requests);
    QCOMPARE(m_window->pos(), start + followed);
}

void TestToolBarPager::rightPressOpensSystemMenu()
{
    // Right presses below the caption bar open nothing.
    QTest::mousePress(m_pager, Qt::RightButton, {}, QPoint(200, 80));
    QTest::mouseRelease(m_pager, Qt::RightButton, {}, QPoint(200, 80));
    QVERIFY(!m_pager->systemMenu()->isVisible());

    QTest::mousePress(m_pager, Qt::RightButton, {}, QPoint(200, 12));
    QVERIFY(m_pager->systemMenu()->isVisible());
    QCOMPARE(m_pager->systemMenu()->pos(), m_pager->mapToGlobal(QPoint(200, 12)));
    QTest::mouseRelease(m_pager, Qt::RightButton, {}, QPoint(200, 12));

    QAction *close = nullptr;
    for (QAction *a : m_pager->systemMenu()->actions()) {
        if (a->text() == QLatin1String("Close"))
            close = a;
    }
    QVERIFY(close);
    close->trigger();
    QVERIFY(!m_window->isVisible());
}

QTEST_MAIN(TestToolBarPager)
#include "tst_toolbarpager.moc"
