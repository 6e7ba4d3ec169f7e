#!/usr/bin/env bash
# Run by hand: a screenshot of the real orbalog-viewer on a virtual X display,
# following the log the demo's tracer writes while it grows, with the
# matching-lines pane open on "Sending file". The demo runs with a settings
# folder of its own, so neither program touches the person's settings.
#
#     scripts/viewer-screenshot.sh [--dark] [--scale 2] [OUT]
#
# --dark: the desktop's dark theme, as qt6ct gives it to every Qt program
# (Fusion, its "darker" colours); the programs are not changed for it.
# --scale 2: a high-density screen (QT_SCALE_FACTOR=2, a display twice as
# large). Writes docs/viewer-following.png, -dark.png or -2x.png (or OUT).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORBALOG_BUILD_DIR:-build}"
dark=0
scale=1
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --dark) dark=1 ;;
    --scale) scale="$2"; shift ;;
    *) out="$1" ;;
  esac
  shift
done
suffix=""
[ "$scale" != 1 ] && suffix="-${scale}x"
[ "$dark" = 1 ] && suffix="$suffix-dark"
out="$(realpath -m "${out:-docs/viewer-following$suffix.png}")"

source scripts/install-missing.sh
packages=(xvfb xauth xdotool imagemagick)
[ "$dark" = 1 ] && packages+=(qt6ct)
install_missing "${packages[@]}"
[ -x "$build/viewer/app/orbalog-viewer" ] && [ -x "$build/examples/demo/orbalog-demo" ] || bash scripts/build.sh

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
theme=""
if [ "$dark" = 1 ]; then
  mkdir -p "$home/.config/qt6ct"
  cat > "$home/.config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
CONF
  theme="export QT_QPA_PLATFORMTHEME=qt6ct"
fi
# Window sizes and pointer positions in the display's pixels.
px() { echo $(($1 * scale)); }
cat > "$home/session.sh" <<SESSION
#!/usr/bin/env bash
set -euo pipefail
export HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_SCALE_FACTOR=$scale
$theme
"$PWD/$build/examples/demo/orbalog-demo" "$home/demo" --quit-after 120 >"$home/demo.out" 2>&1 &
demo=\$!
sleep 5                                         # a few records in the log
"$PWD/$build/viewer/app/orbalog-viewer" "$home/demo/demo.log" >"$home/viewer.out" 2>&1 &
viewer=\$!
sleep 4
window=\$(xdotool search --onlyvisible --name '^Orbalog Viewer' | head -1)
xdotool windowmove \$window 0 0 windowsize \$window $(px 900) $(px 640); sleep 1
xdotool windowfocus --sync \$window; sleep 0.5
xdotool key ctrl+l; sleep 0.5                   # the matching-lines pane
xdotool type --delay 40 'Sending file'
xdotool key Return; sleep 1
xdotool mousemove --window \$window $(px 300) $(px 150) click 1; sleep 0.3
xdotool key f                                   # follow
sleep 14                                        # lines arrive, some of them listed
import -window \$window "$out"
kill \$viewer \$demo
SESSION
xvfb-run -a -s "-screen 0 $(px 1280)x$(px 800)x24" bash "$home/session.sh"
echo "The viewer following a growing log: $out"
