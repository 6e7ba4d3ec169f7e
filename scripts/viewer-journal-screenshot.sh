#!/usr/bin/env bash
# Run by hand: a screenshot of the real orbalog-viewer on a virtual X display,
# showing a log whose program was killed with SIGKILL while its records were
# still buffered: they show after the file's last line, from the log's
# journal. The log is made by the crash tests' child (a real tracer).
#
#     scripts/viewer-journal-screenshot.sh [OUT]
#
# Writes docs/viewer-journal.png (or OUT).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ORBALOG_BUILD_DIR:-build}"
out="$(realpath -m "${1:-docs/viewer-journal.png}")"

source scripts/install-missing.sh
install_missing xvfb xauth xdotool imagemagick
[ -x "$build/viewer/app/orbalog-viewer" ] && [ -x "$build/tests/engine/orbalog-crash-child" ] || bash scripts/build.sh

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir "$home/log"
cat > "$home/session.sh" <<SESSION
#!/usr/bin/env bash
set -euo pipefail
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
cd "$home/log"
"$PWD/$build/tests/engine/orbalog-crash-child" hold 300 >"$home/child.out" &
child=\$!
for i in \$(seq 100); do grep -q ready "$home/child.out" && break; sleep 0.2; done
{ kill -9 \$child; wait \$child; } 2>/dev/null || true
"$PWD/$build/viewer/app/orbalog-viewer" "$home/log/Trace.log" >"$home/viewer.out" 2>&1 &
viewer=\$!
sleep 4
window=\$(xdotool search --onlyvisible --name '^Orbalog Viewer' | head -1)
xdotool windowmove \$window 0 0 windowsize \$window 900 520; sleep 1
xdotool windowfocus --sync \$window; sleep 0.5
import -window \$window "$out"
kill \$viewer
SESSION
xvfb-run -a -s "-screen 0 1280x800x24" bash "$home/session.sh"
echo "The viewer showing a killed program's pending records: $out"
