#include "Main.h"

#include "appicon.h"
#include "application.h"
#include "executable.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Where the program lies, should the system not say: taken before
    // anything can change the working folder.
    recordProgramStart(argc > 0 ? argv[0] : nullptr);
    // An X11 window where the session offers one: a Wayland window cannot be
    // put at its stored place, nor tell where the user left it.
    Application::choosePlatform();
    QApplication app(argc, argv);
    Application::endPlatformChoice();
    // Hiding to the tray must not end the program; only Exit and a close do.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(veltranoIcon());
    Application::installHintTimings();

    // Ending the session closes the window as a log-off would, so the settings
    // are saved; what fails on that road goes to standard error, not to a box.
    Application::installSessionEndHandler([] {
        if (fVeltrano)
            fVeltrano->close();
    });
    auto *window = new TfVeltrano;

    if (Application::terminated()) {
        // Ended (Exit, or the session's end) while the start-up's error box
        // was open. The window stays unshown and the loop ends as soon as it
        // starts; yet it must start, since Qt opens no further event loop (a
        // box of the shut-down's, say) until the application's own loop has run.
        Application::terminate();
    } else {
        window->show();
    }
    QApplication::exec();

    delete window;
    // The session manager learns from the status that a save failed on the way out.
    return Application::finish(Application::exitCode());
}
