/*
 * Runs a private X server (Xvfb) for tests, optionally under openbox, and drives it over an XCB
 * connection: it fakes pointer motion and button presses through XTEST and queries pointer
 * position, window geometry, mapping and WM_STATE. start() ends any earlier session, spawns Xvfb,
 * reads its display number from a pipe, connects, and for openbox spawns the manager and polls
 * until it has announced itself and set up the screen. Any failure during start() records m_error
 * and calls stop(), so nothing half-started stays behind. Queries return empty or zero values when
 * there is no connection, and exportEnvironment() points Qt in this process, and in what it starts
 * later, at the session.
 */
#include "xsession.h"

#include <QByteArrayList>
#include <QList>
#include <QPair>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Xvfb inherits this environment unchanged; openbox gets a copy with DISPLAY replaced.
extern char **environ;

namespace {

// Far beyond any normal start, for a loaded machine with sanitizers.
constexpr int StartDeadlineMs = 60000;

// XCB hands out replies allocated with malloc, which the caller frees with free.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *r)
{
    // A null reply (the request failed) gives an empty Reply, which every caller tests before use.
    return Reply<T>(r, &std::free);
}

// Starts program with argv; fds maps child descriptors to the parent's.
pid_t spawn(const QByteArrayList &args, const QList<QPair<int, int>> &fds, char **envp)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each pair is child slot then parent descriptor: {3, writeEnd} puts the pipe's write end at
    // descriptor 3 in the child.
    for (const auto &fd : fds)
        posix_spawn_file_actions_adddup2(&actions, fd.second, fd.first);
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0] and returns an error code instead of setting errno;
    // any failure gives -1.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Taking the pid by reference and setting it to -1 after reaping makes a second call a no-op, so
// stop() may run any number of times.
void endProcess(pid_t &pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // Retrying on EINTR makes sure the child is reaped, not left as a zombie.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

bool exited(pid_t pid)
{
    int status = 0;
    // WNOHANG: true only when the child has already ended, and that call reaps it.
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// A descriptor that is none of 0..9, so that placing it at 3 in the child
// is a real dup2 (which clears close-on-exec).
int highDescriptor(int fd)
{
    // The original descriptor is closed either way; a failed fcntl returns -1.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

} // namespace

XSession::~XSession()
{
    stop();
}

bool XSession::start(WindowManager windowManager, int screenWidth, int screenHeight)
{
    // Ends an earlier session first, so a second start() never leaves its server running.
    stop();
    m_error.clear();
    m_windowManager = windowManager;

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int readEnd = highDescriptor(pipeFds[0]);
    const int writeEnd = highDescriptor(pipeFds[1]);
    char logName[] = "/tmp/xsession-XXXXXX";
    // Xvfb's output goes to this file so a failed start can quote it; without it, the output goes
    // to /dev/null.
    const int log = ::mkostemp(logName, O_CLOEXEC);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // 1024 by 768 gives "1024x768x24", a 24-bit screen.
    const QByteArray screen = QByteArray::number(screenWidth) + 'x' + QByteArray::number(screenHeight) + "x24";
    // -displayfd 3 lets Xvfb choose a free display and write its number to descriptor 3 once it
    // accepts clients.
    m_xvfb = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
                   {{0, devNull}, {1, log >= 0 ? log : devNull}, {2, log >= 0 ? log : devNull}, {3, writeEnd}},
                   environ);
    ::close(writeEnd);
    ::close(devNull);

    // The server writes the display's number once it takes connections.
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // The loop ends on a full line, on the deadline or on a poll error; the 100 ms poll keeps the
    // deadline checked while Xvfb is silent.
    while (m_xvfb > 0 && !number.endsWith('\n') && clock.elapsed() < StartDeadlineMs) {
        pollfd p{readEnd, POLLIN, 0};
        if (::poll(&p, 1, 100) < 0 && errno != EINTR)
            break;
        if (p.revents == 0)
            continue;
        char buffer[32];
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n <= 0)
            break; // the server ended before it was ready
        number.append(buffer, n);
    }
    ::close(readEnd);
    QByteArray logText;
    if (log >= 0) {
        QFile file(QString::fromLocal8Bit(logName));
        if (file.open(QIODevice::ReadOnly))
            logText = file.readAll();
        ::close(log);
        ::unlink(logName);
    }
    // Without a complete line there is no display to connect to; stop() ends the server if it is
    // still running.
    if (!number.endsWith('\n')) {
        m_error = QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(logText));
        stop();
        return false;
    }
    // A line "1\n" gives the display name ":1".
    m_display = ':' + number.trimmed();

    m_connection = xcb_connect(m_display.constData(), nullptr);
    if (xcb_connection_has_error(m_connection)) {
        m_error = QStringLiteral("cannot connect to %1").arg(QString::fromLatin1(m_display));
        stop();
        return false;
    }
    // The root of the first screen; every faked event and geometry query is made relative to it.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;

    if (windowManager == Openbox) {
        // The window manager's environment: this session's display.
        QByteArrayList env;
        // DISPLAY is dropped and then set to this session's, so openbox manages this server and
        // not the caller's display.
        for (char **e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0)
                env.append(*e);
        }
        env.append("DISPLAY=" + m_display);
        std::vector<char *> envp;
        for (const QByteArray &e : env)
            envp.push_back(const_cast<char *>(e.constData()));
        envp.push_back(nullptr);
        const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        m_wm = spawn({"openbox", "--sm-disable"}, {{0, quiet}, {1, quiet}, {2, quiet}}, envp.data());
        ::close(quiet);
        // Managing, once it has announced itself.
        while (m_wm > 0 && !windowManagerAnnounced()) {
            if (exited(m_wm)) {
                m_wm = -1;
                break;
            }
            if (clock.elapsed() > StartDeadlineMs)
                break;
            QThread::msleep(10);
        }
        // Checked again because the loop can also end on the deadline.
        if (m_wm <= 0 || !windowManagerAnnounced()) {
            m_error = QStringLiteral("openbox did not start managing %1").arg(QString::fromLatin1(m_display));
            stop();
            return false;
        }
    }
    return true;
}

// The connection closes first, then the window manager ends, then the server.
void XSession::stop()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    endProcess(m_wm);
    // The server must be gone before another one may take its display: a
    // dying server still holds the display's sockets.
    endProcess(m_xvfb);
    m_display.clear();
}

void XSession::exportEnvironment() const
{
    qputenv("DISPLAY", m_display);
    qputenv("QT_QPA_PLATFORM", "xcb");
}

quint32 XSession::atom(const char *name) const
{
    // only_if_exists is 0, so the name is created if the server does not know it yet.
    auto r = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : quint32(XCB_ATOM_NONE);
}

void XSession::sync() const
{
    // A round trip: everything sent before has been handled.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

// The round trip in sync() makes sure the server has handled the event before the call returns;
// without a connection nothing is sent.
void XSession::fakeInput(quint8 type, quint8 detail, const QPoint &global)
{
    if (!m_connection)
        return;
    xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root, static_cast<int16_t>(global.x()),
                        static_cast<int16_t>(global.y()), 0);
    sync();
}

void XSession::movePointer(const QPoint &global)
{
    fakeInput(XCB_MOTION_NOTIFY, 0, global);
}

void XSession::pressButton(int button)
{
    // detail is the button number; motion events pass 0.
    fakeInput(XCB_BUTTON_PRESS, static_cast<quint8>(button), QPoint());
}

void XSession::releaseButton(int button)
{
    fakeInput(XCB_BUTTON_RELEASE, static_cast<quint8>(button), QPoint());
}

QPoint XSession::pointerPosition() const
{
    if (!m_connection)
        return {};
    auto r = reply(xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    return r ? QPoint(r->root_x, r->root_y) : QPoint();
}

QRect XSession::windowGeometry(quint32 window) const
{
    if (!m_connection)
        return {};
    // Translating the window's (0,0) to the root gives its place on the screen, framed or not, and
    // get_geometry gives its size: a window at (10,30) on the root that is 200 by 100 gives
    // QRect(10,30,200,100).
    auto where = reply(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    auto size = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!where || !size)
        return {};
    return QRect(where->dst_x, where->dst_y, size->width, size->height);
}

bool XSession::isViewable(quint32 window) const
{
    if (!m_connection)
        return false;
    auto r = reply(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window),
                                                   nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

int XSession::wmState(quint32 window) const
{
    if (!m_connection)
        return 0;
    // Reads the first 32-bit value of WM_STATE, 1 (normal) or 3 (iconic) under ICCCM; 0 means no
    // readable state.
    const quint32 wmStateAtom = atom("WM_STATE");
    auto r = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, wmStateAtom, wmStateAtom, 0, 2), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    return static_cast<int>(*static_cast<const quint32 *>(xcb_get_property_value(r.get())));
}

bool XSession::windowManagerAnnounced() const
{
    if (!m_connection)
        return false;
    const quint32 check = atom("_NET_SUPPORTING_WM_CHECK");
    const auto named = [&](quint32 window) -> quint32 {
        auto r = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
            return 0;
        return *static_cast<const quint32 *>(xcb_get_property_value(r.get()));
    };
    const quint32 child = named(m_root);
    // The root must name a window that names itself, so a stale property left by an ended manager
    // does not count.
    if (child == 0 || named(child) != child)
        return false;
    // openbox announces itself as soon as it owns the screen, and only then
    // loads its theme and sets up its desktops before it takes the first
    // window: the work area on the root is the last of those.
    const quint32 workArea = atom("_NET_WORKAREA");
    auto area = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, workArea, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // The length is in bytes: 16 bytes are the four cardinals x, y, width and height of one
    // desktop's work area.
    return area && area->format == 32 && xcb_get_property_value_length(area.get()) >= 16;
}
