#!/usr/bin/env bash
# Run by hand: a screenshot of the real orbalog-viewer on a virtual X display,
# following the log the demo's tracer writes while it grows, with the
# matching-lines pane open on "Sending file". The demo runs with a settings
# folder of its own, so neither program touches the person's settings.
# Writes docs/viewer-following.png (or the file given).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORBALOG_BUILD_DIR:-build}"
out="$(realpath -m "${1:-docs/viewer-following.png}")"

missing=()
for p in xvfb xauth xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
[ -x "$build/viewer/app/orbalog-viewer" ] && [ -x "$build/examples/demo/orbalog-demo" ] || bash scripts/build.sh

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cat > "$home/session.sh" <<SESSION
#!/usr/bin/env bash
set -euo pipefail
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
"$PWD/$build/examples/demo/orbalog-demo" "$home/demo" --quit-after 120 >"$home/demo.out" 2>&1 &
demo=\$!
sleep 5                                         # a few records in the log
"$PWD/$build/viewer/app/orbalog-viewer" "$home/demo/demo.log" >"$home/viewer.out" 2>&1 &
viewer=\$!
sleep 4
window=\$(xdotool search --onlyvisible --name '^Orbalog Viewer' | head -1)
xdotool windowmove \$window 0 0 windowsize \$window 900 640; sleep 1
xdotool windowfocus --sync \$window; sleep 0.5
xdotool key ctrl+l; sleep 0.5                   # the matching-lines pane
xdotool type --delay 40 'Sending file'
xdotool key Return; sleep 1
xdotool mousemove --window \$window 300 150 click 1; sleep 0.3
xdotool key f                                   # follow
sleep 14                                        # lines arrive, some of them listed
import -window \$window "$out"
kill \$viewer \$demo
SESSION
xvfb-run -a -s "-screen 0 1280x800x24" bash "$home/session.sh"
echo "The viewer following a growing log: $out"
