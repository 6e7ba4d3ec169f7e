#!/usr/bin/env bash
# Run by hand: a screenshot of the real Qt Designer (Debian's designer-qt6)
# on a virtual X display, with the palette from the build tree
# (QT_PLUGIN_PATH=<build>/plugins), the form tests/package/DesignedForm.ui
# open, the widget box group "QEL" open and the TOrbalog host's properties in
# the property editor. It clicks at fixed places of Designer's first-run
# layout on a 1600 x 1000 screen, so another Designer version may need other
# places. Writes docs/designer-palette.png (or the file given).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORBALOG_BUILD_DIR:-build}"
out="$(realpath -m "${1:-docs/designer-palette.png}")"

source scripts/install-missing.sh
install_missing designer-qt6 xvfb xauth xdotool imagemagick
[ -f "$build/plugins/designer/liborbalog_designer.so" ] || bash scripts/build.sh

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cat > "$home/session.sh" <<SESSION
#!/usr/bin/env bash
set -euo pipefail
export HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_PLUGIN_PATH="$PWD/$build/plugins"
/usr/lib/qt6/bin/designer "$PWD/tests/package/DesignedForm.ui" >"$home/designer.log" 2>&1 &
designer=\$!
sleep 8
xdotool windowsize "\$(xdotool search --name 'Qt Designer' | head -1)" 1600 1000; sleep 2
xdotool mousemove 100 300 click 3; sleep 1     # the widget box's menu
xdotool mousemove 160 331 click 1; sleep 1     # Collapse all
xdotool mousemove 135 244 click 1; sleep 1     # open QEL, the last group
xdotool mousemove 1154 168 click 1; sleep 1    # select orbalog in the object inspector
xdotool mousemove 1300 560                     # scroll to its own properties
for i in \$(seq 1 40); do xdotool click 5; done
sleep 1
import -window root "$out"
kill \$designer
SESSION
xvfb-run -a -s "-screen 0 1600x1000x24" bash "$home/session.sh"
echo "Qt Designer with the palette: $out"
