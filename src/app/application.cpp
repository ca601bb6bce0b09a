#include "application.h"

#include "sessionend.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QWindow>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProxyStyle>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

Application::ErrorBox &errorBoxHook()
{
    static Application::ErrorBox box;
    return box;
}

QPointer<QWidget> &mainWindowRef()
{
    static QPointer<QWidget> window;
    return window;
}

// Keeps the open boxes above the window they block. A box stands above its
// window only as long as nothing raises the window: a tray click or
// Show/Hide shows, raises and activates it, and a desktop activates it or
// raises it on a click. Then the keys would go to a window that ignores them,
// with the box behind it. Whatever the road, the window then shows, raises or
// gains the focus; each of these brings the boxes back on top, the newest one
// active, once the event loop has passed on what the window asked of the
// window system (with no window manager, stacking is only what the program asks).
class BoxesOnTop final : public QObject
{
public:
    static BoxesOnTop &instance()
    {
        static BoxesOnTop keeper;
        return keeper;
    }

    void opened(QMessageBox *box) { m_boxes.append(box); }

    void closed(QMessageBox *box)
    {
        m_boxes.removeAll(box);
        m_boxes.removeAll(nullptr);
    }

    // Watched from the moment it is the main window, never from within a
    // box: a box may open inside the window's own event filters (a failed
    // save on close), and a filter installed there would hand that same
    // event to the filters once more.
    void watch(QWidget *window)
    {
        if (m_window == window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        QObject::disconnect(m_focus);
        m_window = window;
        if (!window)
            return;
        window->installEventFilter(this);
        // The desktop may give the window the focus without a word to the widget.
        m_focus = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
            if (focus && m_window && focus == m_window->windowHandle())
                bringForwardSoon();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::ZOrderChange:
            case QEvent::WindowActivate:
                bringForwardSoon();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    BoxesOnTop() = default;

    void bringForwardSoon()
    {
        if (m_boxes.isEmpty() || m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                bringForward();
            },
            Qt::QueuedConnection);
    }

    void bringForward()
    {
        m_boxes.removeAll(nullptr);
        if (m_boxes.isEmpty() || !m_window || !m_window->isVisible())
            return;
        for (const QPointer<QMessageBox> &box : std::as_const(m_boxes))
            box->raise();
        m_boxes.back()->activateWindow();
    }

    QList<QPointer<QMessageBox>> m_boxes; // oldest first
    QPointer<QWidget> m_window;
    QMetaObject::Connection m_focus;
    bool m_pending = false;
};

void showModalBox(const QString &title, const QString &text)
{
    QWidget *owner = mainWindowRef().data();
    // Owned by the window, so it blocks that window alone; the tray icon's
    // own window and every popup menu stay live. Should the window go while
    // the box is open, it takes the box with it: hence the guarded pointer.
    const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // Server replies and settings text end up in messages: never read them as markup.
    box->setTextFormat(Qt::PlainText);
    BoxesOnTop::instance().opened(box);
    box->exec();
    BoxesOnTop::instance().closed(box);
    delete box.data();
}

class HintTimingStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QString Application::titleFromExecutable(const QString &path)
{
    QString name = path;
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name.left(255);
}

QString Application::errorBoxText(const QString &message)
{
    if (message.isEmpty())
        return message;
    // The rule was made for one-byte text: a character outside Latin-1 counts
    // as a byte above ".", so such a message gets its full stop like any other.
    const QChar last = message.back();
    const unsigned code = last.unicode() > 0xFF ? 0xFFu : last.unicode();
    if (code > static_cast<unsigned>('.'))
        return message + QLatin1Char('.');
    return message;
}

QString Application::title()
{
    static const QString cached = titleFromExecutable(QCoreApplication::applicationFilePath());
    return cached;
}

namespace {
bool g_saveFailedAtSessionEnd = false;
}

namespace {

void report(const QString &message, bool saveFailed)
{
    QString text = Application::errorBoxText(message);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (Application::sessionEnding()) {
        // At a log-off or shut-down nobody clicks a box, and the session
        // manager would wait for its own kill: say it where it is kept. A
        // request that the end cuts short is no fault of the run's; a save
        // that fails is, and the exit status tells.
        if (saveFailed)
            g_saveFailedAtSessionEnd = true;
        const QByteArray line = (Application::title() + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return;
    }
    if (errorBoxHook())
        errorBoxHook()(Application::title(), text);
    else
        showModalBox(Application::title(), text);
}

} // namespace

void Application::showError(const QString &message)
{
    report(message, false);
}

void Application::showSaveError(const QString &message)
{
    report(message, true);
}

void Application::setErrorBox(ErrorBox box)
{
    errorBoxHook() = std::move(box);
}

void Application::setMainWindow(QWidget *window)
{
    mainWindowRef() = window;
    BoxesOnTop::instance().watch(window);
}

namespace {
bool g_terminated = false;
}

void Application::terminate()
{
    g_terminated = true;
    // exit(), not quit(): quit() would first ask every window whether it may
    // close, and ending the program must not depend on that.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool Application::terminated()
{
    return g_terminated;
}

QByteArray Application::preferredPlatform(const QByteArray &display, const QByteArray &chosen)
{
    if (display.isEmpty() || !chosen.isEmpty())
        return {};
    return QByteArrayLiteral("xcb;wayland");
}

namespace {
bool g_platformChosen = false;
}

void Application::choosePlatform()
{
    const QByteArray platform = preferredPlatform(qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"));
    if (platform.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", platform);
    g_platformChosen = true;
}

void Application::endPlatformChoice()
{
    if (g_platformChosen)
        qunsetenv("QT_QPA_PLATFORM");
    g_platformChosen = false;
}

void Application::installHintTimings()
{
    QApplication::setStyle(new HintTimingStyle);
}

void Application::installSessionEndHandler(std::function<void()> onSessionEnd)
{
    static bool installed = false;
    if (installed)
        return;
    const int fd = SessionEnd::install();
    if (fd < 0)
        return;
    installed = true;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [fd, onSessionEnd = std::move(onSessionEnd)] {
        char buf[16];
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        // A second signal finds the end already under way.
        static bool handled = false;
        if (handled)
            return;
        handled = true;
        guard(onSessionEnd);
        // Whatever the callback could do, the session's end ends the loops:
        // a close already under way (its box open, say) takes no second one.
        terminate();
    });
#if QT_CONFIG(sessionmanager)
    // The desktop's log-off takes the same road as a signal: the session
    // manager that asks is no more there to click a box than init is.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [](QSessionManager &) { SessionEnd::end(); });
#endif
}

bool Application::sessionEnding()
{
    return SessionEnd::ended();
}

int Application::exitCode()
{
    return g_saveFailedAtSessionEnd ? 1 : 0;
}

int Application::finish(int exitCode)
{
    // Qt 6.4's Wayland client can hang in its tear-down. Its event thread
    // reads from the compositor after the user-interface thread has prepared
    // the read; when the connection is shut down between that preparation and
    // the thread's next turn, the thread leaves without cancelling the read.
    // The frame-queue thread then waits in wl_display_read_events() for a
    // reader that never comes, and QApplication's destructor waits for that
    // thread: a program that never ends, the session manager waiting for its
    // kill. Nothing of the program's own is left to do at this point, and the
    // compositor frees what the connection held when it closes; so a Wayland
    // client leaves without that tear-down.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return exitCode;
    // No leak check either: halfway through the libraries' life it would take
    // their caches for leaks. Sanitizer builds check on the X11 road.
    std::fflush(nullptr);
    ::_exit(exitCode);
}
