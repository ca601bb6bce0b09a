// The main window under a real X server, with openbox managing it or with no
// window manager at all (one build of this file each), driven by real
// pointer events: what a stand-in for the window system cannot show.

#include "formfixture.h"
#include "toolbarform.h"
#include "trayicon.h"
#include "xsessionmain.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QThread>

#include <vector>

namespace {

XSession *session = nullptr;

enum Place { Caption, LeftEdge, RightEdge, TopEdge, BottomEdge, TopLeft, BottomRight };

// Where a press at each place lands, in window coordinates: inside the
// window's rounded shape, where the server gives the press to the window.
QPoint pointAt(Place place, const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    switch (place) {
    case Caption:
        return {60, 12};
    case LeftEdge:
        return {1, h / 2};
    case RightEdge:
        return {w - 2, h / 2};
    case TopEdge:
        return {w / 2, 1};
    case BottomEdge:
        return {w / 2, h - 2};
    case TopLeft:
        return {1, 15};
    case BottomRight:
        return {w - 2, h - 15};
    }
    return {};
}

Qt::Edges edgesAt(Place place)
{
    switch (place) {
    case Caption:
        return {};
    case LeftEdge:
        return Qt::LeftEdge;
    case RightEdge:
        return Qt::RightEdge;
    case TopEdge:
        return Qt::TopEdge;
    case BottomEdge:
        return Qt::BottomEdge;
    case TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    }
    return {};
}

// The geometry that a drag by travel from place gives: the window moved,
// or the edges moved, never below the window's smallest size.
QRect dragged(const QRect &start, Place place, const QPoint &travel)
{
    const Qt::Edges edges = edgesAt(place);
    if (!edges)
        return start.translated(travel);
    const int minW = ToolBarForm::MinimumWidth;
    const int minH = ToolBarForm::MinimumHeight;
    QRect g = start;
    if (edges & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + travel.x(), g.right() - minW + 1));
    if (edges & Qt::RightEdge)
        g.setRight(std::max(g.right() + travel.x(), g.left() + minW - 1));
    if (edges & Qt::TopEdge)
        g.setTop(std::min(g.top() + travel.y(), g.bottom() - minH + 1));
    if (edges & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + travel.y(), g.top() + minH - 1));
    return g;
}

// Within a pixel on every side.
bool near(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1
           && std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

QByteArray describe(const QRect &r)
{
    return QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ' ' + QByteArray::number(r.width()) + 'x'
           + QByteArray::number(r.height());
}

// Generous: a loaded machine with sanitizers is slow, a passing run is not.
constexpr int Deadline = 30000;

} // namespace

class TestWmWindow final : public QObject
{
    Q_OBJECT

public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // What of the pointer the program has seen so far.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_lastSeen = mouse->globalPosition().toPoint();
            if (event->type() == QEvent::MouseButtonRelease)
                ++m_releases;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every press here is a press of its own, never the second half of
        // a double click with the last case's.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        qApp->installEventFilter(this);
    }

    void init()
    {
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        writeSettings(FakeServer::testAddress(), 316, 124);
        m_form = std::make_unique<TfVeltrano>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_id = static_cast<quint32>(m_form->winId());
        // Mapped, and where a window manager runs, managed and placed, with
        // the program's idea of its geometry the server's.
        const bool managed = session->windowManager() != XSession::NoWindowManager;
        QTRY_VERIFY_WITH_TIMEOUT(session->isViewable(m_id) && (!managed || session->wmState(m_id) == 1)
                                     && session->windowGeometry(m_id) == m_form->geometry(),
                                 Deadline);
        // Whether the start-up's connect made it within its 100 ms on a
        // loaded machine is no matter here.
        m_errors.takeAll();
    }

    void cleanup()
    {
        if (m_held) {
            session->releaseButton();
            m_held = false;
        }
        m_form.reset();
        m_server.reset();
        removeSettings();
    }

    // A tap, as a touchpad sends it, with or without a wobble: once the
    // button is up, nothing follows the pointer.
    void taps_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("wobble");
        QTest::addColumn<bool>("late");
        for (Place place : {Caption, RightEdge}) {
            for (int wobble : {0, 1, 3}) {
                for (bool late : {false, true}) {
                    QTest::addRow("%s, %d px, release %s", place == Caption ? "caption" : "right edge", wobble,
                                  late ? "after 50 ms" : "at once")
                        << int(place) << wobble << late;
                }
            }
        }
    }
    void taps()
    {
        QFETCH(int, place);
        QFETCH(int, wobble);
        QFETCH(bool, late);

        const QRect start = session->windowGeometry(m_id);
        const QPoint press = start.topLeft() + pointAt(Place(place), start.size());
        const QPoint by(wobble, wobble);
        session->movePointer(press);
        press_();
        if (wobble)
            session->movePointer(press + by);
        if (late)
            QThread::msleep(50); // part of the input: the button held a while
        release_();

        // A wobble is a drag by that much, no more.
        const QRect expected = dragged(start, Place(place), by);
        QTRY_VERIFY_WITH_TIMEOUT(near(session->windowGeometry(m_id), expected), Deadline);
        QVERIFY(stillAfterPointerMoves(expected));
    }

    // A drag moves the window, or the edges it took, by the pointer's travel.
    void drags_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<int>("steps");
        const struct
        {
            const char *name;
            Place place;
            QPoint travel;
        } rows[] = {
            {"caption", Caption, {60, 40}},
            {"caption, up and left", Caption, {-200, -100}},
            {"left edge", LeftEdge, {-60, 40}},
            {"right edge", RightEdge, {60, -40}},
            {"top edge", TopEdge, {30, -60}},
            {"bottom edge", BottomEdge, {-30, 60}},
            {"top-left corner", TopLeft, {-60, -40}},
            {"bottom-right corner", BottomRight, {60, 40}},
            {"right edge past the smallest width", RightEdge, {-400, 0}},
            {"top-left corner past the smallest size", TopLeft, {400, 200}},
        };
        for (const auto &row : rows) {
            for (int steps : {1, 10})
                QTest::addRow("%s, %s", row.name, steps == 1 ? "one jump" : "ten steps")
                    << int(row.place) << row.travel << steps;
        }
    }
    void drags()
    {
        QFETCH(int, place);
        QFETCH(QPoint, travel);
        QFETCH(int, steps);

        const QRect start = session->windowGeometry(m_id);
        const QPoint press = start.topLeft() + pointAt(Place(place), start.size());
        session->movePointer(press);
        press_();
        for (int i = 1; i <= steps; ++i)
            session->movePointer(press + travel * i / steps);
        release_();

        const QRect expected = dragged(start, Place(place), travel);
        QTRY_VERIFY2_WITH_TIMEOUT(near(session->windowGeometry(m_id), expected),
                                  describe(session->windowGeometry(m_id)) + " instead of " + describe(expected),
                                  Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(near(m_form->geometry(), expected), Deadline);
        QVERIFY(stillAfterPointerMoves(expected));
    }

    // With a window manager the button minimises the window; with none (and
    // no notification area to hide it to) nothing could bring it back, so the
    // window stays as it is, and can still be moved and resized.
    void minimiseButton()
    {
        QVERIFY(!m_form->RxTrayIcon1->isVisible());
        const QRect start = session->windowGeometry(m_id);
        ToolBarPager *pager = m_form->AdvToolBarPager1;
        const QPoint button =
            start.topLeft() + pager->mapTo(m_form.get(), pager->captionButtonRect(ToolBarPager::cbMinimize).center());
        session->movePointer(button);
        press_();
        const int releases = m_releases;
        release_();
        QTRY_VERIFY_WITH_TIMEOUT(m_releases > releases, Deadline);

        if (session->windowManager() != XSession::NoWindowManager) {
            QTRY_COMPARE_WITH_TIMEOUT(session->wmState(m_id), 3, Deadline);
            QTRY_VERIFY_WITH_TIMEOUT(m_form->isMinimized(), Deadline);
            QVERIFY(!session->isViewable(m_id));
            return;
        }
        QVERIFY(m_form->isVisible());
        QVERIFY(!m_form->isMinimized());
        QVERIFY(session->isViewable(m_id));
        QCOMPARE(session->windowGeometry(m_id), start);

        const QPoint edge = start.topLeft() + pointAt(RightEdge, start.size());
        session->movePointer(edge);
        press_();
        session->movePointer(edge + QPoint(40, 0));
        release_();
        const QRect expected = dragged(start, RightEdge, QPoint(40, 0));
        QTRY_VERIFY_WITH_TIMEOUT(near(session->windowGeometry(m_id), expected), Deadline);
        QVERIFY(stillAfterPointerMoves(expected));
    }

private:
    void press_()
    {
        session->pressButton();
        m_held = true;
    }
    void release_()
    {
        session->releaseButton();
        m_held = false;
    }

    // Moves the pointer over the window with no button held and waits until
    // the program has seen it there (a window manager still holding the
    // pointer would keep it from the program); true when the window has
    // stayed at expected meanwhile.
    bool stillAfterPointerMoves(const QRect &expected)
    {
        for (const QPoint &by : {QPoint(-12, 5), QPoint(10, -6)}) {
            const QPoint to = expected.center() + by;
            session->movePointer(to);
            if (!QTest::qWaitFor([&] { return m_lastSeen == to; }, Deadline)) {
                qWarning("the program never saw the pointer at %d,%d", to.x(), to.y());
                return false;
            }
        }
        const QRect server = session->windowGeometry(m_id);
        if (!near(server, expected) || !near(m_form->geometry(), expected)) {
            qWarning("the window followed the pointer: %s (the program has %s) instead of %s",
                     describe(server).constData(), describe(m_form->geometry()).constData(),
                     describe(expected).constData());
            return false;
        }
        return true;
    }

    ErrorCollector m_errors;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TfVeltrano> m_form;
    quint32 m_id = 0;
    bool m_held = false;
    QPoint m_lastSeen;
    int m_releases = 0;
};

int main(int argc, char **argv)
{
    return runUnderXSession<TestWmWindow>(VELTRANO_TEST_OPENBOX ? XSession::Openbox : XSession::NoWindowManager, session,
                                argc, argv);
}

#include "tst_wm_window.moc"
