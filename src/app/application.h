#pragma once

#include "exception.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

class QWidget;

// What the program needs around its one window, in one place: the title, the
// error box, the end of the message loop, and the one place where exceptions
// stop unwinding, so that no handler's failure ever crosses Qt's frames.
class Application final
{
public:
    using ErrorBox = std::function<void(const QString &title, const QString &text)>;

    // Title from an executable path: the file name cut before its first ".",
    // every character after the first in lower case, at most 255 characters.
    static QString titleFromExecutable(const QString &path);

    // The text the error box shows for a message: "." appended when the last
    // character sorts above "." (as an unsigned byte).
    static QString errorBoxText(const QString &message);

    // The application title, worked out once from the running executable.
    static QString title();

    // Shows a message the way an escaped exception is shown. Tests replace
    // the modal box with a collector; pass an empty function to restore it.
    // Once the session is ending, no box opens, not even a collector's: the
    // text goes to standard error instead, since nobody may be left to close
    // a box; a save that fails there makes exitCode() 1.
    static void showError(const QString &message);
    static void setErrorBox(ErrorBox box);
    // The same for a settings file that could not be written: at the
    // session's end it also makes exitCode() 1.
    static void showSaveError(const QString &message);

    // The window an error box blocks while it is open. Only that window: the
    // tray icon and its menu keep working, so Exit and show/hide stay within
    // reach. Without one (before the window exists) a box blocks every window.
    static void setMainWindow(QWidget *window);

    // Runs f; any exception it raises ends in the error box and goes no further.
    template<typename F>
    static void guard(F &&f) noexcept
    {
        try {
            std::forward<F>(f)();
        } catch (const EIniFileException &e) {
            showSaveError(e.message());
        } catch (const Exception &e) {
            showError(e.message());
        } catch (const std::exception &e) {
            showError(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            showError(QString());
        }
    }

    // Posts the request to end the message loop; the caller runs to its end first.
    static void terminate();
    // True once terminate() has been asked for, also when a modal box's own
    // loop consumed the request before the main loop started.
    static bool terminated();

    // The platform to ask Qt for, given the session's DISPLAY and the user's
    // QT_QPA_PLATFORM; empty leaves the choice to Qt. Where the session offers
    // an X server and the user chose nothing, the window is an X11 window,
    // which the program can place and which can report where it stands; in
    // a Wayland session Qt would otherwise take Wayland, where it can do
    // neither. The X server is tried first, Wayland after it.
    static QByteArray preferredPlatform(const QByteArray &display, const QByteArray &chosen);
    // Call before the QApplication exists, and endPlatformChoice() once it
    // does: the choice is this program's, not for the programs it starts.
    static void choosePlatform();
    static void endPlatformChoice();

    // Hints show half a second after the mouse comes to rest.
    static void installHintTimings();

    // A request to end the session (SIGTERM, SIGINT, SIGHUP, or the desktop's
    // session manager) runs onSessionEnd once, which closes the main window
    // the way a log-off does, so the settings get written. A box open at that
    // moment closes, since the loops end.
    static void installSessionEndHandler(std::function<void()> onSessionEnd);
    // True once the session is ending: failures go to standard error from then on.
    static bool sessionEnding();
    // The program's exit status: 1 when the settings could not be saved on
    // the way out at the session's end, otherwise 0.
    static int exitCode();
    // Call with the exit status once the program's own shut-down is done
    // (the window deleted, the settings written), before the QApplication is
    // destroyed. As a Wayland client the process ends here, without Qt's
    // tear-down of the compositor connection, which can wait forever (see the
    // definition); elsewhere it returns the status for main to return.
    static int finish(int exitCode);
};
