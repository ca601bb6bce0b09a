#include "windowmanager.h"

#include <QGuiApplication>
#include <QStringList>

#if defined(VELTRANO_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#define VELTRANO_ASK_X11 1
#endif

namespace {

#ifdef VELTRANO_ASK_X11
bool x11WindowManagerAnnounced(xcb_connection_t *connection, xcb_window_t root)
{
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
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
#endif

} // namespace

bool windowManagerRunning()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
#ifdef VELTRANO_ASK_X11
        const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        return screen && x11WindowManagerAnnounced(connection, screen->root);
#else
        return true;
#endif
    }
    static const QStringList unmanaged = {
        QStringLiteral("offscreen"), QStringLiteral("minimal"), QStringLiteral("minimalegl"),
        QStringLiteral("eglfs"),     QStringLiteral("linuxfb"), QStringLiteral("vnc"),
        QStringLiteral("vkkhrdisplay"),
    };
    return !unmanaged.contains(platform);
}
