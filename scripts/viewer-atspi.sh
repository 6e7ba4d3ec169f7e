#!/usr/bin/env bash
# Shows that a screen reader reaches the viewer's text from
# outside. The real orbalog-viewer runs on a virtual X display with Qt's
# AT-SPI bridge, in a D-Bus session of its own (the accessibility bus is
# started on demand), and scripts/viewer-atspi.py reads its text view
# through pyatspi (Debian's, for the system's Python) as a screen reader would. Prints what it read; exits 1
# when the text is not there. The test command runs it (ViewerAtSpiTest).
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${ORBALOG_BUILD_DIR:-build}")"

source scripts/install-missing.sh
install_missing xvfb xauth at-spi2-core python3-pyatspi dbus-daemon
[ -x "$build/viewer/app/orbalog-viewer" ] || cmake --build "$build" --target orbalog-viewer

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
for i in $(seq 1 500); do printf '%6d  Request %d handled by worker %d\r\n' "$i" $((i * 7)) $((i % 3)); done > "$home/sample.log"
cat > "$home/session.sh" <<SESSION
#!/usr/bin/env bash
set -uo pipefail
export HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
"$build/viewer/app/orbalog-viewer" "$home/sample.log" >"$home/viewer.out" 2>&1 &
viewer=\$!
/usr/bin/python3 "$PWD/scripts/viewer-atspi.py" 'Request 7 handled by worker 1'
status=\$?
kill \$viewer
exit \$status
SESSION
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$home/session.sh"
