#!/usr/bin/env bash
# The host cost of a windowed run under Xvfb, for one or more quirn builds side by side: the
# whole process's CPU time (user + system, from /proc) as a share of one core, split by
# thread (main = SDL and the picture, machine, audio = SDL's device thread, rest), the X
# server's share beside it, and the resident memory: the peak (VmHWM) and the steady figure
# (the median of VmRSS sampled every half second after the first 10 s). Each run is the
# whole show (or --until SECONDS) on an Xvfb of its own with SDL's dummy sound device, which
# consumes at about real time, so the show is paced as with a real one. The builds' runs are
# interleaved so that the machine's load hits each alike; the figures are medians.
#   bench/window_cpu.sh [-n RUNS] [-u SECONDS] QUIRN [QUIRN...] [-- quirn options...]
#   bench/window_cpu.sh -n 3 /tmp/before/build/quirn build/quirn
#   bench/window_cpu.sh -n 1 -u 40 build/quirn -- --filter crt
set -euo pipefail
runs=3
until_s=
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    -u) until_s=$2; shift 2 ;;
    *) break ;;
  esac
done
programs=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do programs+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
options=("$@")
[ ${#programs[@]} -ge 1 ] || {
  echo "usage: window_cpu.sh [-n RUNS] [-u SECONDS] QUIRN [QUIRN...] [-- quirn options...]" >&2
  exit 2
}
for program in "${programs[@]}"; do
  [ -x "$program" ] || { echo "window_cpu: $program is not an executable" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "window_cpu: Xvfb is missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quirn-window-cpu.XXXXXX")
xvfb=
quirn=
cleanup() {
  [ -n "$quirn" ] && kill -9 "$quirn" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)
median() { sort -n | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]; else print 0}'; }
cpu_ticks() { awk '{print $14 + $15}' "$1/stat" 2>/dev/null || echo 0; }

# One run: prints "total main machine audio rest xserver peak_kb steady_kb wall_s".
measure() {
  local program=$1 timeline=$work/t.json
  rm -f "$timeline"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp +extension GLX \
    3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  local display
  display=:$(head -1 "$work/display")
  : >"$work/display"
  local limit=()
  [ -n "$until_s" ] && limit=(--until "$until_s")
  local start=$EPOCHREALTIME
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$program" "${limit[@]}" --timeline "$timeline" \
    "${options[@]}" >/dev/null 2>"$work/err" &
  quirn=$!
  local samples=() elapsed=0
  # The show's end is its timeline being written; the window then waits for a key.
  while [ ! -e "$timeline" ] && kill -0 "$quirn" 2>/dev/null; do
    sleep 0.5
    elapsed=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {print b - a}')
    if awk -v e="$elapsed" 'BEGIN {exit !(e > 10)}'; then
      samples+=("$(awk '/^VmRSS/ {print $2}' "/proc/$quirn/status" 2>/dev/null || echo 0)")
    fi
    if awk -v e="$elapsed" 'BEGIN {exit !(e > 900)}'; then break; fi
  done
  local wall
  wall=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {print b - a}')
  [ -e "$timeline" ] || { echo "window_cpu: $program did not finish: $(head -3 "$work/err")" >&2; exit 1; }
  local total main=0 audio=0 machine=0 rest=0 t busiest=0 sum=0 peak
  total=$(cpu_ticks "/proc/$quirn")
  for t in /proc/"$quirn"/task/*; do
    local n comm
    n=$(cpu_ticks "$t")
    comm=$(cat "$t/comm" 2>/dev/null || echo gone)
    if [ "${t##*/}" = "$quirn" ]; then
      main=$n
    elif [[ $comm == SDLAudio* ]]; then
      audio=$((audio + n))
    elif [ "$n" -gt "$busiest" ]; then
      busiest=$n
    fi
    sum=$((sum + n))
  done
  machine=$busiest
  # Threads that ended (the first runs of a seek, Mesa's probes) count in the total only.
  rest=$((total - main - audio - machine))
  peak=$(awk '/^VmHWM/ {print $2}' "/proc/$quirn/status")
  local xserver
  xserver=$(cpu_ticks "/proc/$xvfb")
  kill -9 "$quirn" 2>/dev/null
  wait "$quirn" 2>/dev/null || true
  quirn=
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
  xvfb=
  local steady
  steady=$(printf '%s\n' "${samples[@]:-0}" | median)
  awk -v t="$total" -v m="$main" -v c="$machine" -v a="$audio" -v r="$rest" -v x="$xserver" \
    -v k="$ticks" -v w="$wall" -v p="$peak" -v s="$steady" \
    'BEGIN {f = 100 / k / w; printf "%.2f %.2f %.2f %.2f %.2f %.2f %d %d %.1f\n",
            t * f, m * f, c * f, a * f, r * f, x * f, p, s, w}'
}

declare -A results
for ((i = 0; i < runs; i++)); do
  for program in "${programs[@]}"; do  # interleaved
    line=$(measure "$program")
    results[$program]+="$line"$'\n'
    echo "run $((i + 1)) $program: $line" >&2
  done
done

column_median() { awk -v c="$1" 'NF {print $c}' | median; }
echo "window: ${until_s:-whole show} s, ${options[*]:-default options}, medians of $runs runs"
printf '%-36s %7s %6s %8s %6s %6s %6s %9s %10s\n' program "cpu %" main machine audio rest \
  "X %" "peak MB" "steady MB"
for program in "${programs[@]}"; do
  r=${results[$program]}
  printf '%-36s %7s %6s %8s %6s %6s %6s %9s %10s\n' "$program" \
    "$(column_median 1 <<<"$r")" "$(column_median 2 <<<"$r")" "$(column_median 3 <<<"$r")" \
    "$(column_median 4 <<<"$r")" "$(column_median 5 <<<"$r")" "$(column_median 6 <<<"$r")" \
    "$(column_median 7 <<<"$r" | awk '{printf "%.1f", $1 / 1024}')" \
    "$(column_median 8 <<<"$r" | awk '{printf "%.1f", $1 / 1024}')"
done
