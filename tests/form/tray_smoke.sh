#!/bin/sh
# Runs the real program under a real X server with a notification area,
# checks that its tray icon gets embedded there, and uses the icon with real
# clicks while the start-up's error box is open. Usage: tray_smoke.sh BINARY
set -eu
binary="$1"
app="" tray="" xvfb=""
dir="$(mktemp -d)"
cleanup() {
    kill $app $tray 2>/dev/null || true
    # The server must be gone before the next run starts one: a dying
    # server still holds the display's sockets, and that run's first
    # clients would reach it instead of their own.
    if [ -n "$xvfb" ]; then
        kill $xvfb 2>/dev/null || true
        wait $xvfb 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

# An X server of its own. It picks a free display itself and reports it once
# it takes connections (-displayfd), so runs side by side (another build's
# suite) never share or steal one, as xvfb-run -a can.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 1 150); do
    [ -s "$dir/display" ] && break
    sleep 0.2
done
if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start"
    cat "$dir/xvfb.log"
    exit 1
fi
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
cp "$binary" "$dir/Veltrano"
# No host: the start-up connect fails and its error box stays open; the tray
# icon is there all the same, from the moment the window's components exist.
printf "[TfVeltrano]\r\nLine0='object fVeltrano: TfVeltrano'\r\nLine1='  Left = 20'\r\nLine2='  Top = 30'\r\nLine3='end'\r\n" > "$dir/Veltrano.ini"

# The notification area first, as on a desktop: wait for its panel (a loaded
# machine may take long to start it; 30 s is far beyond any normal start).
# Now and then trayer fails to open the fresh display ("cannot open
# display") and ends at once, although the server takes every other client;
# it is this test's stage, not the program under test, so it gets a few
# more starts.
panel=""
for _ in 1 2 3 4 5; do
    trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 &
    tray=$!
    for _ in $(seq 1 150); do
        if xwininfo -root -tree | grep -q '"panel"'; then
            panel=yes
            break
        fi
        kill -0 $tray 2>/dev/null || break
        sleep 0.2
    done
    [ -n "$panel" ] && break
done
if [ -z "$panel" ]; then
    echo "the notification area (trayer) did not start"
    cat "$dir/xvfb.log"
    exit 1
fi
QT_QPA_PLATFORM=xcb "$dir/Veltrano" &
app=$!

found=""
for _ in $(seq 1 150); do
    # The panel's children are the embedded icons.
    if xwininfo -root -tree | awk '/"panel"/ {p=1; next} p && /children|child/ {next} p && /"Veltrano"/ {print; exit} p && /^     0x/ {p=0}' | grep -q Veltrano; then
        found=yes
        break
    fi
    sleep 0.2
done
if [ -z "$found" ]; then
    echo "tray icon not embedded in the notification area"
    xwininfo -root -tree
    exit 1
fi
echo "tray icon embedded"

# The start-up's error box is open ("Host not found."): real clicks on the
# tray icon reach the program all the same. The left button shows the window
# and hides it again, the right one opens the tray menu, and its last entry,
# Exit, ends the program, box and all.
visible() {
    xdotool search --onlyvisible --pid $app 2>/dev/null || true
}
size_of() {
    xdotool getwindowgeometry "$1" 2>/dev/null | awk '/Geometry:/ {print $2}'
}
main_window_shown() {
    for w in $(visible); do
        [ "$(size_of $w)" = 450x137 ] && return 0
    done
    return 1
}
# The one window shown besides the ones named.
other_window() {
    for w in $(visible); do
        case " $* " in *" $w "*) continue ;; esac
        echo $w
        return 0
    done
    return 1
}
wait_until() {
    for _ in $(seq 1 150); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
not() { ! "$@"; }
icon=$(xwininfo -root -tree | awk '/"panel"/ {p=1; next} p && /"Veltrano"/ {print $1; exit}')
icon=$(printf %d "$icon")
# The box opens once the start-up's connect has failed, which on a busy
# machine may come well after the icon is embedded.
box=""
wait_until eval 'box=$(other_window $icon)' || { echo "no error box at the start"; exit 1; }
still_open() {
    visible | grep -qx "$box" || { echo "the error box went away $1"; exit 1; }
}

xdotool mousemove --window $icon 3 3 click 1
wait_until main_window_shown || { echo "a left click on the tray icon did not show the window"; exit 1; }
still_open "when the window was shown"
# Far enough from the first click that it can never count as its double click.
xdotool mousemove --window $icon 18 26 click 1
wait_until not main_window_shown || { echo "a second left click on the tray icon did not hide the window"; exit 1; }
still_open "when the window was hidden"
echo "the tray icon shows and hides the window while the error box is open"

xdotool mousemove --window $icon 8 8 click 3
menu=""
wait_until eval 'menu=$(other_window $icon $box)' || { echo "a right click on the tray icon opened no menu"; exit 1; }
still_open "when the menu opened"
height=$(size_of $menu | cut -dx -f2)
xdotool mousemove --window $menu 30 $((height - 8)) click 1
echo "the tray menu opened; Exit chosen"

wait_until not kill -0 $app 2>/dev/null || { echo "the program did not end after Exit"; exit 1; }
wait $app || { echo "program did not end cleanly"; exit 1; }
grep -q "Line1='  Left = 20'" "$dir/Veltrano.ini" || { echo "settings not written at the end"; cat "$dir/Veltrano.ini"; exit 1; }
echo "settings written at the end"
