#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <sys/types.h>

struct xcb_connection_t;

// A real X server of the test's own, for what only a window system shows:
// moves, resizes, stacking, minimising. It starts Xvfb on a display that the
// server picks itself (-displayfd), so runs side by side never share one,
// optionally with openbox managing it, and gives real pointer input through
// XTest. A test starts it before its QGuiApplication exists (the application
// connects to DISPLAY once), and destroys the application before the session.
//
//     XSession x;
//     if (!x.start(XSession::Openbox))
//         qFatal("%s", qPrintable(x.errorString()));
//     x.exportEnvironment();
//     QApplication app(argc, argv);
class XSession final
{
public:
    enum WindowManager { NoWindowManager, Openbox };

    XSession() = default;
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Starts the server (and the window manager, returning once it manages
    // the screen). False, with errorString(), when something did not start.
    bool start(WindowManager windowManager = NoWindowManager, int screenWidth = 1024, int screenHeight = 768);
    // Ends the window manager and the server, and waits for both to exit.
    void stop();

    bool isRunning() const { return m_connection != nullptr; }
    WindowManager windowManager() const { return m_windowManager; }
    QString errorString() const { return m_error; }
    // The display's name, ":N".
    QByteArray display() const { return m_display; }
    // Sets DISPLAY to this server and QT_QPA_PLATFORM to xcb, for an
    // application created afterwards.
    void exportEnvironment() const;

    // Real pointer input. Each call returns once the server has handled it,
    // so what an application then receives follows it.
    void movePointer(const QPoint &global);
    void pressButton(int button = 1);
    void releaseButton(int button = 1);
    QPoint pointerPosition() const;

    // Where a top-level window's own area stands on the screen, as the
    // server has it (a window manager's frame not included); a null rect
    // for a window that is gone.
    QRect windowGeometry(quint32 window) const;
    // Whether the window is mapped and all its ancestors are (a minimised
    // window is unmapped by the window manager).
    bool isViewable(quint32 window) const;
    // The window manager's ICCCM state of a client window: 0 withdrawn (or
    // none set), 1 normal, 3 iconic.
    int wmState(quint32 window) const;

    // Whether a window manager has announced itself (EWMH
    // _NET_SUPPORTING_WM_CHECK, naming a window that names itself).
    bool windowManagerAnnounced() const;

private:
    quint32 atom(const char *name) const;
    void sync() const;
    void fakeInput(quint8 type, quint8 detail, const QPoint &global);

    WindowManager m_windowManager = NoWindowManager;
    pid_t m_xvfb = -1;
    pid_t m_wm = -1;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    QByteArray m_display;
    QString m_error;
};
