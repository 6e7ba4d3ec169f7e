#!/usr/bin/env bash
# Times glogg's search (its matching-lines view) on a file, for the viewer
# benchmark: glogg has no command-line search, so it is driven through its
# window on a private X server.
#
#   glogg-search.sh FILE EXPRESSION...
#
# Starts glogg on FILE under Xvfb, waits until it has indexed the file (its
# CPU time stops growing), then for each EXPRESSION types it into the search
# box and presses Enter, and waits until glogg is idle again. Prints one line
# per expression: "<cpu seconds> <wall seconds>", the CPU time glogg spent
# from Enter to the last tick it was busy, and the wall time to that tick.
# Prints "failed <reason>" and exits 1 when glogg cannot be driven. Set
# GLOGG_SHOT to a folder to keep a screenshot after each search.
#
# glogg and everything it starts inherit the caller's CPU affinity.
set -uo pipefail

file="$1"
shift
for tool in glogg Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "failed $tool is not installed"; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
glogg_pid=""
cleanup() {
  [ -n "$glogg_pid" ] && kill "$glogg_pid" 2>/dev/null && wait "$glogg_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A free display: Xvfb names the one it took.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "failed Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# The process's CPU time in clock ticks (user + system, its threads included).
ticks() { awk '{ print $14 + $15 }' "/proc/$glogg_pid/stat" 2>/dev/null; }
hz=$(getconf CLK_TCK)
now() { date +%s.%N; }

# Waits until the CPU time has not grown for Quiet polls of Step seconds;
# sets busy_ticks and busy_time to the last time it grew.
wait_idle() {
  local step="$1" quiet="$2" limit="$3" same=0 last current start
  start=$(now)
  last=$(ticks)
  busy_ticks=$last
  busy_time=$(now)
  while [ "$same" -lt "$quiet" ]; do
    sleep "$step"
    current=$(ticks)
    [ -z "$current" ] && return 1
    if [ "$current" != "$last" ]; then
      same=0
      last=$current
      busy_ticks=$current
      busy_time=$(now)
    else
      same=$((same + 1))
    fi
    if awk -v a="$(now)" -v b="$start" -v l="$limit" 'BEGIN { exit !(a - b > l) }'; then
      return 1
    fi
  done
  return 0
}

# A private home: no saved session, settings or filters of the person running it.
mkdir -p "$work/home"
# On the X server whatever platform the caller's Qt was told to use.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb \
  glogg -m -n "$file" >"$work/glogg.log" 2>&1 &
glogg_pid=$!

window=""
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --pid "$glogg_pid" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "failed glogg showed no window: $(tail -1 "$work/glogg.log")"; exit 1; }
wait_idle 0.5 6 600 || { echo "failed glogg did not finish indexing: $(tail -1 "$work/glogg.log")"; exit 1; }

# The search box: a line edit across the window, above the matching-lines
# view and its status line (glogg keeps no layout of its own with a fresh
# home, so its place follows from the window's size).
eval "$(xdotool getwindowgeometry --shell "$window")"
box_x=$((X + WIDTH / 2))
box_y=$((Y + HEIGHT - 194))

index=0
for expression in "$@"; do
  index=$((index + 1))
  xdotool mousemove "$box_x" "$box_y" click 1
  sleep 0.3
  xdotool key ctrl+a BackSpace
  xdotool type --delay 0 -- "$expression"
  sleep 0.5
  wait_idle 0.2 3 30 >/dev/null
  before=$(ticks)
  started=$(now)
  xdotool key Return
  if ! wait_idle 0.1 15 900; then
    echo "failed glogg did not come back from searching"
    exit 1
  fi
  if [ "$busy_ticks" = "$before" ]; then
    echo "failed glogg did not search (the search box was not reached)"
    exit 1
  fi
  if [ -n "${GLOGG_SHOT:-}" ] && command -v import >/dev/null; then
    import -window root "$GLOGG_SHOT/glogg-search-$index.png" 2>/dev/null
  fi
  awk -v t="$busy_ticks" -v b="$before" -v hz="$hz" -v e="$busy_time" -v s="$started" \
    'BEGIN { printf "%.3f %.3f\n", (t - b) / hz, e - s }'
done
