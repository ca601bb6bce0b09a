#include "windowdrag.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#if defined(VELTRANO_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#define VELTRANO_WATCH_X11 1
#endif

namespace {

// A Wayland client can neither place its window nor learn where it stands;
// only the compositor can move it.
bool programPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool askWindowSystem(QWindow *window, Qt::Edges edges)
{
    if (!window)
        return false;
    return edges ? window->startSystemResize(edges) : window->startSystemMove();
}

#ifdef VELTRANO_WATCH_X11
// The recent releases of the left button that the X server reported to the
// program, seen as the X events arrive, before Qt turns them into mouse
// events (and perhaps moves one behind a later movement).
class ReleaseWatch final : public QAbstractNativeEventFilter
{
public:
    struct Release
    {
        quint32 time;
        QPoint root;
    };

    static ReleaseWatch &instance()
    {
        static ReleaseWatch watch;
        if (watch.m_app != QCoreApplication::instance()) {
            watch.m_app = QCoreApplication::instance();
            watch.m_count = 0;
            watch.m_xinputOpcode = watch.queryXInputOpcode();
            if (watch.m_app)
                watch.m_app->installNativeEventFilter(&watch);
        }
        return watch;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_BUTTON_RELEASE) {
            const auto *release = static_cast<const xcb_button_release_event_t *>(message);
            if (release->detail == XCB_BUTTON_INDEX_1)
                note(release->time, QPoint(release->root_x, release->root_y));
        } else if (type == XCB_GE_GENERIC && m_xinputOpcode >= 0) {
            // An XInput 2 device event: its layout as xcb delivers it.
            const auto *bytes = static_cast<const uchar *>(message);
            const auto field = [bytes](int offset) {
                quint32 v;
                std::memcpy(&v, bytes + offset, sizeof v);
                return v;
            };
            quint16 evtype;
            std::memcpy(&evtype, bytes + 8, sizeof evtype);
            constexpr quint16 XIButtonRelease = 5;
            if (bytes[1] == m_xinputOpcode && evtype == XIButtonRelease && field(16) == 1) {
                // Root coordinates in 16.16 fixed point.
                const auto fixed = [](quint32 v) { return static_cast<qint32>(v) >> 16; };
                note(field(12), QPoint(fixed(field(36)), fixed(field(40))));
            }
        }
        return false;
    }

    // The first release at or after time, if one was seen. The first, as
    // the server may report a release again (once a window manager's
    // passive grab lets go of the pointer) where the pointer went since.
    bool firstSince(quint32 time, QPoint *root) const
    {
        for (int i = std::max(0, m_count - Kept); i < m_count; ++i) {
            const Release &r = m_releases[i % Kept];
            // X times are milliseconds that wrap around; a release in the
            // press's own millisecond is that press's.
            if (static_cast<qint32>(r.time - time) >= 0) {
                *root = r.root;
                return true;
            }
        }
        return false;
    }

private:
    static constexpr int Kept = 8;

    void note(quint32 t, const QPoint &at)
    {
        m_releases[m_count % Kept] = {t, at};
        ++m_count;
    }

    static int queryXInputOpcode()
    {
        const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return -1;
        static const char name[] = "XInputExtension";
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const int opcode = reply && reply->present ? reply->major_opcode : -1;
        std::free(reply);
        return opcode;
    }

    QPointer<QCoreApplication> m_app;
    int m_xinputOpcode = -1;
    Release m_releases[Kept] = {};
    int m_count = 0;
};
#endif

WindowDrag::Request &requestHandler()
{
    static WindowDrag::Request handler;
    return handler;
}

// Whether a drag that the program follows itself moves the window.
bool followedByProgram()
{
    return !requestHandler() && programPlacesWindows();
}

} // namespace

void WindowDrag::setRequestHandler(Request handler)
{
    requestHandler() = std::move(handler);
}

WindowDrag::WindowDrag()
{
#ifdef VELTRANO_WATCH_X11
    // Watching from the start, so that a release that the X server reports
    // before Qt delivers the press is seen.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        ReleaseWatch::instance();
#endif
}

void WindowDrag::press(const QPoint &globalPos, Qt::Edges edges, quint64 timestamp)
{
    m_state = Pending;
    m_pressTime = timestamp;
    m_edges = edges;
    m_pressGlobal = globalPos;
    m_current = globalPos;
}

bool WindowDrag::move(QWindow *window, const QPoint &globalPos, Qt::MouseButtons buttons)
{
    if (m_state == Idle)
        return false;
    QPoint releasedAt;
    if (releasedSincePress(&releasedAt)) {
        // The button is already up: the window goes where the pointer was
        // then, and the drag is over.
        const bool follow = m_state == Following
                            || (m_state == Pending && releasedAt != m_pressGlobal && followedByProgram());
        m_current = releasedAt;
        m_state = Idle;
        return follow;
    }
    if (!(buttons & Qt::LeftButton)) {
        // The release went elsewhere (the window system had the drag, or
        // a grab took it): the drag is over.
        m_state = Idle;
        return false;
    }
    m_current = globalPos;
    switch (m_state) {
    case Pending: {
        if (globalPos == m_pressGlobal)
            return false;
        if (followedByProgram()) {
            m_state = Following;
            return true;
        }
        const Request &handler = requestHandler();
        const bool taken = handler ? handler(window, m_edges) : askWindowSystem(window, m_edges);
        m_state = taken ? Handed : Following;
        return !taken;
    }
    case Following:
        return true;
    case Handed:
    case Idle:
        break;
    }
    return false;
}

bool WindowDrag::release(const QPoint &globalPos)
{
    QPoint at = globalPos;
    releasedSincePress(&at);
    // A movement that Qt dropped before the release still counts.
    const bool follow = m_state == Following || (m_state == Pending && at != m_pressGlobal && followedByProgram());
    if (follow)
        m_current = at;
    m_state = Idle;
    return follow;
}

bool WindowDrag::releasedSincePress(QPoint *globalPos) const
{
#ifdef VELTRANO_WATCH_X11
    if (m_pressTime == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    return ReleaseWatch::instance().firstSince(static_cast<quint32>(m_pressTime), globalPos);
#else
    Q_UNUSED(globalPos);
    return false;
#endif
}
