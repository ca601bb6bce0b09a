#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need.
set -e
# libxcb1-dev, pkg-config: whether a window manager runs, asked of the X server.
PACKAGES="cmake make g++ qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev pkg-config"
if [ "${1:-}" = "--test" ]; then
    # weston, xwayland, qt6-wayland: the program in a headless Wayland session.
    PACKAGES="$PACKAGES weston xwayland qt6-wayland"
    # util-linux: setpriv, for the cases that run as an unprivileged user when the tests run as root.
    # acl: setfacl, for the case that a save keeps the file's ACL.
    # xdotool: real clicks on the tray icon in the tray smoke test.
    # openbox, libxcb-xtest0-dev: a real window manager and real pointer input for the window tests.
    PACKAGES="$PACKAGES clang libclang-rt-14-dev xvfb xauth trayer x11-utils xdotool openbox libxcb-xtest0-dev util-linux acl"
fi
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends $missing
fi
