/*
 * Asks the window system whether a window manager runs, where a top-level window really sits, and
 * whether a native event is a given window's map. On the xcb platform, when built with XCB
 * support, each answer comes from a request sent to the X server at the call, followed by a wait
 * for its reply. The reply is held by a unique_ptr that frees it with std::free. Elsewhere the
 * answers come from Qt's platform name alone, or are empty.
 */
#include "windowmanager.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QStringList>
#include <QWidget>

#if defined(VELTRANO_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
// Defined only when both the build option and Qt's xcb feature are present; every direct X11 query
// below is compiled only under it.
#define VELTRANO_ASK_X11 1
#endif

namespace {

#ifdef VELTRANO_ASK_X11
// Follows the EWMH check in two reads of one property: first on the root window, then on the
// window the root names.
bool x11WindowManagerAnnounced(xcb_connection_t *connection, xcb_window_t root)
{
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    // The atom is interned with only_if_exists set, so a name that no client ever created comes
    // back as XCB_ATOM_NONE: no manager has announced itself.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    // Reads one 32-bit unit of type WINDOW; a missing reply, another format or fewer than 4 bytes
    // gives XCB_WINDOW_NONE.
    const auto named = [&](xcb_window_t window) -> xcb_window_t {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
            &std::free);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    };
    // The check window proves that the manager still runs: a stale property
    // left by one that died names a window that no longer names itself.
    const xcb_window_t check = named(root);
    return check != XCB_WINDOW_NONE && named(check) == check;
}

xcb_connection_t *x11Connection()
{
    // The native interface is asked for only on xcb, where it can hold a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

} // namespace

bool windowManagerRunning()
{
    const QString platform = QGuiApplication::platformName();
    // Without XCB support compiled in, an X11 session is assumed to have a manager.
    if (platform == QLatin1String("xcb")) {
#ifdef VELTRANO_ASK_X11
        const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return false;
        // Only the first screen's root is checked.
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        return screen && x11WindowManagerAnnounced(connection, screen->root);
#else
        return true;
#endif
    }
    // Built once on first use; any platform name not listed here, Wayland included, counts as
    // managed.
    static const QStringList unmanaged = {
        QStringLiteral("offscreen"), QStringLiteral("minimal"), QStringLiteral("minimalegl"),
        QStringLiteral("eglfs"),     QStringLiteral("linuxfb"), QStringLiteral("vnc"),
        QStringLiteral("vkkhrdisplay"),
    };
    return !unmanaged.contains(platform);
}

std::optional<QPoint> windowSystemPosition(const QWidget *window)
{
#ifdef VELTRANO_ASK_X11
    xcb_connection_t *connection = x11Connection();
    // internalWinId is 0 while no native window exists, so nothing is asked of the server then.
    const auto id = static_cast<xcb_window_t>(window ? window->internalWinId() : 0);
    if (!connection || !id)
        return std::nullopt;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    // Translating the window's own (0,0) into root coordinates gives its area's place on the
    // screen however deeply a frame nests it.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0),
                                        nullptr),
        &std::free);
    // A failed request, such as one for a window destroyed meanwhile, gives a null reply.
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

bool isMapNotification(const QByteArray &eventType, const void *message, const QWidget *window)
{
#ifdef VELTRANO_ASK_X11
    // Only this event type carries an xcb_generic_event_t, so the casts below are reached only for
    // XCB events.
    if (!message || !window || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit of response_type marks an event sent by another client; masking it off counts
    // such a MapNotify as well.
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
        return false;
    const auto *map = static_cast<const xcb_map_notify_event_t *>(message);
    return map->window == static_cast<xcb_window_t>(window->internalWinId());
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    Q_UNUSED(window);
    return false;
#endif
}
