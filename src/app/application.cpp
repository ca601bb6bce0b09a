#include "application.h"

#include "sessionend.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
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

void Application::showError(const QString &message)
{
    QString text = errorBoxText(message);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (errorBoxHook())
        errorBoxHook()(title(), text);
    else
        showModalBox(title(), text);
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
        guard(onSessionEnd);
    });
}
