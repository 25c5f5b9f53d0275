#!/usr/bin/env bash
# Frame pacing of a windowed run under Xvfb, for one or more quirn builds side by side: user
# probes (perf probe, needs root) on the machine thread's hand-over of a frame
# (WindowLink::Publish) and on the CPU picture's draw (VideoOutput::DrawOnSurface) give, over
# SECONDS of the show, the delay from a frame's hand-over to the draw that shows it and the
# interval between draws (percentiles, ms). A smoother window has smaller delays and fewer
# long intervals; the show's own frame rate sets the intervals' median.
#   bench/window_pacing.sh [-s SECONDS] QUIRN [QUIRN...]
set -euo pipefail
span=60
if [ "${1:-}" = -s ]; then span=$2; shift 2; fi
[ $# -ge 1 ] || { echo "usage: window_pacing.sh [-s SECONDS] QUIRN [QUIRN...]" >&2; exit 2; }
command -v perf >/dev/null || { echo "window_pacing: perf is missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quirn-pacing.XXXXXX")
probes=()
cleanup() {
  for probe in "${probes[@]}"; do perf probe -q -d "probe_quirn:$probe" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

printf '%-32s %6s | %-27s | %-27s\n' program draws "hand-over to draw p50/p99/max" \
  "draw interval p50/p99/max"
n=0
for program in "$@"; do
  plugin=$(dirname "$program")/quirn-window.so
  [ -f "$plugin" ] || { echo "window_pacing: no $plugin" >&2; exit 1; }
  n=$((n + 1))
  publish=$(nm "$plugin" | awk '$2 == "T" && $3 ~ /WindowLink7PublishE/ {if (!found) print $3; found = 1}')
  draw=$(nm "$plugin" | awk '$2 == "T" && $3 ~ /VideoOutput13DrawOnSurfaceE/ {if (!found) print $3; found = 1}')
  perf probe -q -x "$plugin" --no-demangle -a "pacing${n}publish=$publish"
  perf probe -q -x "$plugin" --no-demangle -a "pacing${n}draw=$draw"
  probes+=("pacing${n}publish" "pacing${n}draw")
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp +extension GLX \
    3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  DISPLAY=:$(head -1 "$work/display") SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
  quirn=$!
  sleep 2
  perf record -q -o "$work/perf.data" -e "probe_quirn:pacing${n}publish" \
    -e "probe_quirn:pacing${n}draw" -p "$quirn" -- sleep "$span" >/dev/null 2>&1
  kill "$quirn" 2>/dev/null
  wait "$quirn" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
  perf script -i "$work/perf.data" -F time,event 2>/dev/null | python3 -c '
import sys
name = sys.argv[1]
delays, intervals = [], []
last_publish = last_draw = None
for line in sys.stdin:
    fields = line.split()
    if len(fields) < 2:
        continue
    t = float(fields[0].rstrip(":"))
    if "publish" in fields[1]:
        last_publish = t
    elif "draw" in fields[1]:
        if last_publish is not None:
            delays.append((t - last_publish) * 1000)
        if last_draw is not None:
            intervals.append((t - last_draw) * 1000)
        last_draw = t
def stats(values):
    values = sorted(values) or [0.0]
    at = lambda p: values[min(len(values) - 1, int(len(values) * p))]
    return "%8.2f %8.2f %9.2f" % (at(0.5), at(0.99), values[-1])
print("%-32s %6d | %s | %s" % (name, len(delays), stats(delays), stats(intervals)))
' "$program"
done
