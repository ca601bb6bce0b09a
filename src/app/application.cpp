#include "application.h"

#include "sessionend.h"

#include <QApplication>
#include <QGuiApplication>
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
    box->exec();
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
