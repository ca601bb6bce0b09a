// The main window under a real X server (1024 x 768), with openbox managing
// it or with no window manager at all (one build of this file each): where a
// stored position puts it, and the error box, which stays above the window
// it blocks and keeps the keys (typed through the X server) whatever shows
// or raises the window while the box is open.

#include "formfixture.h"
#include "trayicon.h"
#include "xsessionmain.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

XSession *session = nullptr;

// Generous: a loaded machine with sanitizers is slow, a passing run is not.
constexpr int Deadline = 30000;

xcb_connection_t *connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

struct Tree
{
    xcb_window_t parent = 0;
    QList<xcb_window_t> children; // bottom to top
};

Tree queryTree(xcb_window_t window)
{
    Tree tree;
    xcb_query_tree_reply_t *reply = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr);
    if (!reply)
        return tree;
    tree.parent = reply->parent;
    const xcb_window_t *children = xcb_query_tree_children(reply);
    for (int i = 0; i < xcb_query_tree_children_length(reply); ++i)
        tree.children.append(children[i]);
    std::free(reply);
    return tree;
}

// The child of the root that holds the window: the window manager's frame
// around it, or the window itself where none runs.
xcb_window_t topLevelOf(xcb_window_t window)
{
    const xcb_window_t root = rootWindow();
    for (int depth = 0; depth < 16 && window; ++depth) {
        const xcb_window_t parent = queryTree(window).parent;
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

// Whether the box stands above the window in the server's stacking order.
bool boxAbove(QWidget *box, QWidget *window)
{
    const QList<xcb_window_t> order = queryTree(rootWindow()).children;
    const qsizetype boxAt = order.indexOf(topLevelOf(static_cast<xcb_window_t>(box->winId())));
    const qsizetype windowAt = order.indexOf(topLevelOf(static_cast<xcb_window_t>(window->winId())));
    return boxAt >= 0 && windowAt >= 0 && boxAt > windowAt;
}

// Whether the server gives the keys to the box (its window, or one inside it).
bool boxHoldsKeys(QWidget *box)
{
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
    if (!reply)
        return false;
    xcb_window_t focus = reply->focus;
    std::free(reply);
    const auto id = static_cast<xcb_window_t>(box->winId());
    for (int depth = 0; depth < 16 && focus > 1; ++depth) {
        if (focus == id)
            return QApplication::activeWindow() == box;
        focus = queryTree(focus).parent;
    }
    return false;
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, static_cast<quint16>(qstrlen(name)), name), nullptr);
    xcb_atom_t result = XCB_ATOM_NONE;
    if (reply)
        result = reply->atom;
    std::free(reply);
    return result;
}

// Returns once the window manager has handled everything sent to it before:
// it handles requests in order, and answers _NET_REQUEST_FRAME_EXTENTS for a
// window of ours by setting _NET_FRAME_EXTENTS on it. A road's effects on
// the window manager's side are then all done, and what the program does
// about them comes after. Without a window manager there is nothing to wait for.
bool syncWithWindowManager()
{
    if (session->windowManager() == XSession::NoWindowManager)
        return true;
    static xcb_window_t probe = 0;
    if (!probe) {
        probe = xcb_generate_id(connection());
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, probe, rootWindow(), -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    xcb_delete_property(connection(), probe, extents);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection(), 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(connection());
    return QTest::qWaitFor(
        [&] {
            xcb_get_property_reply_t *reply = xcb_get_property_reply(
                connection(), xcb_get_property(connection(), 0, probe, extents, XCB_ATOM_ANY, 0, 4), nullptr);
            const bool set = reply && reply->type != XCB_ATOM_NONE;
            std::free(reply);
            return set;
        },
        Deadline);
}

QMessageBox *openBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// A key through the X server, to whichever window holds the keys there.
bool typeKey(const char *key)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
    return xdotool.waitForFinished(Deadline) && xdotool.exitCode() == 0;
}

bool activateByDesktop(QWidget *window)
{
    // As a taskbar or pager asks the window manager: _NET_ACTIVE_WINDOW.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QString::number(window->winId())});
    return xdotool.waitForFinished(Deadline);
}

// A real click on the window's caption bar, left of where the box covers it.
void clickOnWindow(QWidget *window)
{
    session->movePointer(window->mapToGlobal(QPoint(30, 12)));
    session->pressButton();
    session->releaseButton();
}

enum Road { TrayClick, ShowHideEntry, TrayHideAndShow, DesktopActivation, ClickOnWindow };

} // namespace

class TestWmDesktop final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { removeSettings(); }

    // The server's own word on where the window stands: a position whose
    // caption bar can be taken hold of stays exactly as stored, one off the
    // screen comes back with its caption bar on it. The window's own record
    // of the place agrees with the server's, after the start-up's show and
    // after one from the tray (the window moved while hidden), and the file
    // keeps that place at the end. The rows off the screen are moved after
    // their X window exists and before it is mapped: Qt then learns the
    // place while openbox frames the window, before the frame is placed.
    void storedPosition_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QPoint>("shown");
        QTest::newRow("on the screen") << QPoint(200, 150) << QPoint(200, 150);
        QTest::newRow("partly off at the left") << QPoint(-300, 100) << QPoint(-300, 100);
        QTest::newRow("partly off below") << QPoint(500, 740) << QPoint(500, 740);
        QTest::newRow("wholly off, a screen since unplugged") << QPoint(3000, 2000) << QPoint(574, 741);
        QTest::newRow("wholly off above") << QPoint(100, -500) << QPoint(100, 0);
    }
    void storedPosition()
    {
        QFETCH(QPoint, stored);
        QFETCH(QPoint, shown);
        ErrorCollector errors;
        FakeServer server;
        QVERIFY(server.listen());
        writeSettings(FakeServer::testAddress(), stored.x(), stored.y());
        const QRect expected(shown, QSize(450, 137));
        {
            TfVeltrano form;
            const auto shownThere = [&](const char *road) {
                QVERIFY2(QTest::qWaitForWindowExposed(&form, Deadline), road);
                const auto id = static_cast<quint32>(form.winId());
                QTRY_COMPARE_WITH_TIMEOUT(session->windowGeometry(id), expected, Deadline);
                QVERIFY2(syncWithWindowManager(), road);
                QTRY_COMPARE_WITH_TIMEOUT(form.geometry(), expected, Deadline);
                QCOMPARE(session->windowGeometry(id), expected);
            };
            form.show();
            shownThere("start-up");
            if (QTest::currentTestFailed())
                return;

            form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger);
            QTRY_VERIFY_WITH_TIMEOUT(!session->isViewable(static_cast<quint32>(form.winId())), Deadline);
            // Openbox has let the window go before it is shown anew: a show
            // while it still takes the frame down is framed twice.
            QVERIFY(syncWithWindowManager());
            form.move(10, 10);
            form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger);
            shownThere("tray");
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('|'))));
        const QByteArray saved = readSettings();
        QVERIFY2(saved.contains("Line1='  Left = " + QByteArray::number(shown.x()) + "'\r\n"), saved.constData());
        QVERIFY2(saved.contains("Line2='  Top = " + QByteArray::number(shown.y()) + "'\r\n"), saved.constData());
    }

    // While the box is open the window comes up by one road after another;
    // after each the box stands above the window and holds the keys, and at
    // the end a Return typed on the X server's keyboard closes it.
    void boxStaysOnTop_data()
    {
        QTest::addColumn<bool>("atStartUp");
        QTest::addColumn<QList<int>>("roads");
        const bool wm = session->windowManager() == XSession::Openbox;
        // What a desktop does by itself needs a window manager; without one
        // a click on the window changes nothing of the stacking.
        QList<int> afterShow{TrayHideAndShow, ClickOnWindow};
        if (wm)
            afterShow << DesktopActivation << ClickOnWindow;
        QTest::newRow("start-up box, tray click") << true << (QList<int>{TrayClick} + afterShow);
        QTest::newRow("start-up box, Show/Hide entry") << true << (QList<int>{ShowHideEntry} + afterShow);
        QTest::newRow("a request's box, tray hide and show") << false << afterShow;
    }
    void boxStaysOnTop()
    {
        QFETCH(bool, atStartUp);
        QFETCH(QList<int>, roads);
        // Nobody listens at the test's address: every connect is refused.
        writeSettings(FakeServer::testAddress(), 200, 150);

        bool closedByReturn = false;
        QStringList failures;
        const auto steps = [&] {
            QMessageBox *box = nullptr;
            const auto closeAnyway = qScopeGuard([&] {
                if (QMessageBox *open = openBox(); open && !closedByReturn)
                    open->done(QMessageBox::Ok);
            });
            if (!QTest::qWaitFor([&] { return (box = openBox()) != nullptr; }, Deadline)) {
                failures << QStringLiteral("no box opened");
                return;
            }
            TfVeltrano *form = fVeltrano;
            const auto trayClick = [form] { form->RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger); };
            for (int road : roads) {
                switch (road) {
                case TrayClick:
                    trayClick();
                    break;
                case ShowHideEntry:
                    form->aShowHide->trigger();
                    break;
                case TrayHideAndShow:
                    trayClick();
                    if (!QTest::qWaitFor([&] { return !form->isVisible(); }, Deadline))
                        failures << QStringLiteral("the tray click did not hide the window");
                    trayClick();
                    break;
                case DesktopActivation:
                    activateByDesktop(form);
                    break;
                case ClickOnWindow:
                    clickOnWindow(form);
                    break;
                }
                if (!QTest::qWaitForWindowExposed(form, Deadline))
                    failures << QStringLiteral("road %1: the window did not show").arg(road);
                if (!syncWithWindowManager())
                    failures << QStringLiteral("road %1: the window manager did not answer").arg(road);
                if (!QTest::qWaitFor([&] { return boxAbove(box, form) && boxHoldsKeys(box); }, Deadline)) {
                    failures << QStringLiteral("road %1: box above %2, box holds the keys %3")
                                    .arg(road)
                                    .arg(boxAbove(box, form))
                                    .arg(boxHoldsKeys(box));
                    return;
                }
            }
            const QPointer<QMessageBox> watched = box;
            if (!typeKey("Return"))
                failures << QStringLiteral("xdotool failed");
            closedByReturn = QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, Deadline);
            if (!closedByReturn)
                failures << QStringLiteral("Return did not close the box");
        };

        if (atStartUp) {
            QTimer::singleShot(0, qApp, steps);
            TfVeltrano form; // its start-up connect fails, and the box opens
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
            QVERIFY(closedByReturn);
        } else {
            std::unique_ptr<TfVeltrano> form;
            {
                // The start-up's box is not the one under test here.
                ErrorCollector startUp;
                form = std::make_unique<TfVeltrano>();
            }
            form->show();
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form.get(), Deadline));
            QTimer::singleShot(0, qApp, steps);
            clickConnect(*form);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
            QVERIFY(closedByReturn);
        }
    }
};

int main(int argc, char **argv)
{
    return runUnderXSession<TestWmDesktop>(VELTRANO_TEST_OPENBOX ? XSession::Openbox : XSession::NoWindowManager, session,
                                argc, argv);
}

#include "tst_wm_desktop.moc"
