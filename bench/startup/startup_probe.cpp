// Preloaded (LD_PRELOAD) into an unchanged Qt Widgets program, so that the
// real executable can be timed: when the first window (neither a dialog nor
// the notification-area icon counts) has been painted, writes one line to the descriptor named
// by VELTRANO_PROBE_FD and ends the process on the spot, before any shut-down
// work can add to its time or memory.

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <unistd.h>

namespace {

class Probe final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            // Any widget of the window: children may cover the window whole.
            const QWidget *window = static_cast<QWidget *>(watched)->window();
            // Neither a dialog nor the notification-area icon is the window.
            if (!qobject_cast<const QDialog *>(window) && !window->inherits("QSystemTrayIconSys")) {
                m_seen = true;
                // The paint is about to happen: report once it is on screen.
                QTimer::singleShot(0, [] { report(); });
            }
        }
        return false;
    }

private:
    static void report()
    {
        const char *fd = std::getenv("VELTRANO_PROBE_FD");
        if (fd) {
            [[maybe_unused]] const ssize_t n = ::write(std::atoi(fd), "shown\n", 6);
        }
        ::_exit(0);
    }

    bool m_seen = false;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new Probe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
