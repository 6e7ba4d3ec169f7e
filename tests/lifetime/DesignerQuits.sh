#!/usr/bin/env bash
# The real Qt Designer with the palette and a form holding all four
# components: it opens the form (the plugin loaded, the hosts made), is asked
# to quit as a user asks (Ctrl+Q), and must end with 0 within the bound.
# Runs on a virtual X display of its own; says why and skips (exit 77) where
# Designer or Xvfb is missing.
#   DesignerQuits.sh PLUGIN_ROOT FORM WORK
set -euo pipefail
plugins=$1 form=$2 work=$3
designer=/usr/lib/qt6/bin/designer
for tool in "$designer" xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work"
cp "$form" "$work/form.ui" # Designer may write beside it

cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
export HOME="$work" XDG_CONFIG_HOME="$work/config" QT_PLUGIN_PATH="$plugins" QT_QPA_PLATFORM=xcb
"$designer" "$work/form.ui" >"$work/designer.log" 2>&1 &
pid=\$!
window=
for i in \$(seq 1 600); do
  window=\$(xdotool search --onlyvisible --name 'Qt Designer' 2>/dev/null | head -1) && [ -n "\$window" ] && break
  kill -0 \$pid 2>/dev/null || break
  sleep 0.1
done
if [ -z "\$window" ]; then
  echo "Designer showed no window"; kill \$pid 2>/dev/null; exit 1
fi
# The palette loads, and the form's hosts are made, after the window shows.
for i in \$(seq 1 300); do
  grep -q liborbalog_designer "/proc/\$pid/maps" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q liborbalog_designer "/proc/\$pid/maps"; then
  echo "Designer did not load the palette"; kill \$pid; exit 1
fi
sleep 2
xdotool windowfocus --sync "\$window"
xdotool key --clearmodifiers ctrl+q
for i in \$(seq 1 200); do
  kill -0 \$pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 \$pid 2>/dev/null; then
  echo "Designer did not quit within 20 s of Ctrl+Q"; kill -9 \$pid; exit 1
fi
wait \$pid
status=\$?
echo "Designer ended with \$status"
exit \$status
SESSION
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" || status=$?
if [ $status -ne 0 ]; then
  echo "--- designer's output"
  cat "$work/designer.log"
fi
exit $status
