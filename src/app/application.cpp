#include "application.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QProxyStyle>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

Application::ErrorBox &errorBoxHook()
{
    static Application::ErrorBox box;
    return box;
}

void showModalBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    // Server replies and settings text end up in messages: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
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

int g_sessionPipe[2] = {-1, -1};

extern "C" void onSessionSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the notifier does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_sessionPipe[1], &byte, 1);
}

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
    // Compare as the byte the platform would see: anything outside Latin-1 counts as high.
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
    if (g_sessionPipe[0] >= 0 || ::pipe2(g_sessionPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_sessionPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [onSessionEnd = std::move(onSessionEnd)] {
        char buf[16];
        while (::read(g_sessionPipe[0], buf, sizeof buf) > 0) {
        }
        guard(onSessionEnd);
    });
    struct sigaction sa = {};
    sa.sa_handler = onSessionSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
}
