#!/usr/bin/env bash
# The whole show headless on one pinned core, whole process: wall time and speed (virtual
# seconds of the show per second of host time), two builds side by side. Runs alternate
# between the builds so both see the same load; the figure is the median of RUNS each.
#   bench/headless_bench.sh BASE_QUIRN NEW_QUIRN [RUNS] [CORE]
#   bench/headless_bench.sh /tmp/base/build/quirn build/quirn 7 3
# Each quirn needs the modules (quirn0N.dat) beside it, as the build leaves them.
set -euo pipefail
if [[ $# -lt 2 ]]; then
  echo "usage: $0 BASE_QUIRN NEW_QUIRN [RUNS] [CORE]" >&2
  exit 2
fi
base=$1
new=$2
runs=${3:-7}
core=${4:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: prints its wall seconds; the show's virtual length goes to $work/<label>.end.
run() {
  local bin=$1 label=$2 start end
  start=$(date +%s.%N)
  taskset -c "$core" "$bin" --headless --timeline "$work/$label.json" >/dev/null 2>&1 || {
    echo "$bin failed" >&2
    exit 1
  }
  end=$(date +%s.%N)
  grep -o '"end":[0-9.]*,"exit_code"' "$work/$label.json" | grep -o '[0-9.]*' >"$work/$label.end"
  echo "$end - $start" | bc -l
}

for ((i = 0; i < runs; ++i)); do
  run "$base" base >>"$work/base.times"
  run "$new" new >>"$work/new.times"
done

median() { sort -g "$1" | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
show_s=$(cat "$work/new.end")
if [[ "$(cat "$work/base.end")" != "$show_s" ]]; then
  echo "warning: the builds' shows end at different times: $(cat "$work/base.end") s vs $show_s s" >&2
fi
base_wall=$(median "$work/base.times")
new_wall=$(median "$work/new.times")
printf 'show %.3f s, core %s, median of %d interleaved runs each\n' "$show_s" "$core" "$runs"
printf '%-6s wall %.3f s  %6.1fx real time  (%s)\n' base "$base_wall" "$(echo "$show_s / $base_wall" | bc -l)" "$base"
printf '%-6s wall %.3f s  %6.1fx real time  (%s)\n' new "$new_wall" "$(echo "$show_s / $new_wall" | bc -l)" "$new"
printf 'new / base speed: %.3f\n' "$(echo "$base_wall / $new_wall" | bc -l)"
