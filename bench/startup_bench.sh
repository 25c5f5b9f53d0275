#!/usr/bin/env bash
# Start-up cost of quirn builds, side by side in one run: the wall time of `quirn --help`
# and of a short headless run (median of interleaved runs), the peak RSS of a headless run
# (/usr/bin/time -v), and the shared libraries it needs (ldd) and maps while it runs
# (/proc/PID/maps). "start-up" is a headless run of the show's first frame. Each program
# needs its modules beside it, as in a build tree.
#   startup_bench.sh [-n RUNS] QUIRN [QUIRN...]
set -euo pipefail
runs=21
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
[ $# -ge 1 ] || { echo "usage: startup_bench.sh [-n RUNS] QUIRN [QUIRN...]" >&2; exit 2; }
for program in "$@"; do
  [ -x "$program" ] || { echo "startup_bench: $program is not an executable" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "startup_bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quirn-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Nanoseconds of one run of "$@", its output discarded; a failed run fails the bench.
elapsed_ns() {
  local start end
  start=${EPOCHREALTIME/./}  # microseconds, read without starting a process
  "$@" >/dev/null 2>&1 || { echo "startup_bench: failed: $*" >&2; exit 1; }
  end=${EPOCHREALTIME/./}
  echo $(((end - start) * 1000))
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# A start-up: a headless run of the show's first frame with no output file (writing one
# ends in an fsync, which measures the disk); the RSS: half a second with a timeline.
first_frame=(--headless --machine instant --until 0.02)
headless=(--headless --machine instant --until 0.5 --timeline "$work/timeline.json")
declare -A help_times run_times
for ((i = 0; i < runs; i++)); do
  for program in "$@"; do  # interleaved, so that the machine's load hits every build alike
    help_times[$program]+="$(elapsed_ns "$program" --help) "
    run_times[$program]+="$(elapsed_ns "$program" "${first_frame[@]}") "
  done
done

printf '%-40s %12s %14s %12s %6s %6s\n' program "--help ms" "start-up ms" "RSS MB" ldd maps
for program in "$@"; do
  help_ms=$(tr ' ' '\n' <<<"${help_times[$program]}" | grep . | median | awk '{printf "%.1f", $1/1e6}')
  run_ms=$(tr ' ' '\n' <<<"${run_times[$program]}" | grep . | median | awk '{printf "%.1f", $1/1e6}')
  rss_kb=$(/usr/bin/time -f %M "$program" "${headless[@]}" 2>&1 >/dev/null | tail -1)
  needed=$(ldd "$program" | grep -c '=>' || true)
  # The libraries mapped while a longer headless run is under way.
  "$program" --headless --machine instant --until 3000 --timeline "$work/long.json" >/dev/null 2>&1 &
  pid=$!
  sleep 0.3
  mapped=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%-40s %12s %14s %12s %6s %6s\n' "$program" "$help_ms" "$run_ms" \
    "$(awk -v k="$rss_kb" 'BEGIN {printf "%.1f", k/1024}')" "$needed" "$mapped"
done
