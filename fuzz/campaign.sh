#!/usr/bin/env bash
# A long fuzzing campaign in the background, and its summary.
#   fuzz/campaign.sh start DIR END BUILD_DIR TARGET=WORKERS...
#       Copies the fuzz binaries of BUILD_DIR (so later rebuilds leave them alone) and the
#       seeds run_fuzzers.sh made there into DIR, and starts WORKERS independent processes per
#       TARGET, each in its own session (nohup, setsid), sharing DIR/corpus/TARGET, logging to
#       DIR/logs/TARGET-N.log, saving findings under DIR/artifacts/TARGET/, restarting after a
#       finding, and ending by itself at END (any date(1) time, e.g. "06:15 UTC").
#       Example: fuzz/campaign.sh start /tmp/campaign "06:15 UTC" build-fuzz module_fuzz=2 store_fuzz=2
#   fuzz/campaign.sh summary DIR
#       Per target: executions summed over every worker's runs, exec/s of the running ones,
#       coverage (cov/ft) at the start and the latest, the corpus size and the artifacts saved.
set -euo pipefail

seed_of() { case $1 in module_fuzz) echo module ;; png_import_fuzz) echo png ;; *) echo store ;; esac; }
max_len_of() { case $1 in module_fuzz) echo 16384 ;; png_import_fuzz) echo 65536 ;; *) echo 70000 ;; esac; }

worker() {
  local dir=$1 end=$2 target=$3 n=$4
  cd "$dir"
  local log=logs/$target-$n.log work=${TMPDIR:-/tmp}/campaign-$target-$n-$$
  mkdir -p "corpus/$target" "artifacts/$target" "$work"
  while :; do
    local left=$((end - $(date -u +%s)))
    [ "$left" -gt 10 ] || break
    echo "== run start $(date -u +%FT%TZ) for ${left}s" >>"$log"
    local status=0
    TMPDIR=$work "bin/$target" -max_total_time="$left" -timeout=30 -rss_limit_mb=2048 \
      -max_len="$(max_len_of "$target")" -reload=1 -print_final_stats=1 \
      -artifact_prefix="artifacts/$target/" "corpus/$target" "seeds/$(seed_of "$target")" \
      >>"$log" 2>&1 || status=$?
    echo "== run end $(date -u +%FT%TZ) exit $status" >>"$log"
    sleep 1
  done
  rm -rf "$work"
}

start() {
  local dir=$1 end build=$3
  end=$(date -u -d "$2" +%s)
  shift 3
  mkdir -p "$dir"/{bin,seeds,corpus,artifacts,logs}
  dir=$(cd "$dir" && pwd)
  for spec in "$@"; do
    cp "$build/${spec%%=*}" "$dir/bin/"
  done
  cp -r "$build"/fuzz-seeds/. "$dir/seeds/"
  git -C "$(dirname "$0")" rev-parse --short HEAD >"$dir/bin/COMMIT" 2>/dev/null || true
  date -u -d "@$end" +%FT%TZ >"$dir/END"
  : >"$dir/workers.pids"
  for spec in "$@"; do
    local target=${spec%%=*} count=${spec#*=}
    for n in $(seq 1 "$count"); do
      nohup setsid "$0" worker "$dir" "$end" "$target" "$n" >/dev/null 2>&1 </dev/null &
      echo "$target-$n $!" >>"$dir/workers.pids"
    done
  done
  echo "campaign: $(wc -l <"$dir/workers.pids") workers until $(cat "$dir/END"); fuzz/campaign.sh summary $dir"
}

summary() {
  local dir
  dir=$(cd "$1" && pwd)
  cd "$dir"
  echo "campaign at $(date -u +%FT%TZ) (ends $(cat END 2>/dev/null)); binaries of commit $(cat bin/COMMIT 2>/dev/null)"
  printf '%-16s %7s %26s %9s %16s %16s %8s %s\n' target workers "executions [reported]" exec/s \
    "cov/ft at start" "cov/ft latest" corpus artifacts
  local now
  now=$(date -u +%s)
  for target in $(ls logs | sed -E 's/-[0-9]+\.log$//' | sort -u); do
    local logs=(logs/"$target"-*.log) execs reported rate start latest corpus found
    # Per run: the final statistics line when the run ended, else an estimate: libFuzzer
    # prints its count only at new coverage and at powers of two, so a plateaued run's last
    # "#N" is stale; its exec/s is the run's average, times the run's time so far. The last
    # reported counts (a lower bound) are in brackets.
    read -r execs reported < <(awk -v now="$now" '
      function flush() {
        if (run_start == "") return
        if (final != "") { total += final; low += final }
        else { est = rate * (now - run_start); if (est < last) est = last; total += est; low += last }
        run_start = ""; final = ""; last = 0; rate = 0
      }
      /^== run start/ { flush(); cmd = "date -u -d " $4 " +%s"; cmd | getline run_start; close(cmd); next }
      /^stat::number_of_executed_units:/ { final = $2; next }
      /^#[0-9]+/ { last = substr($1, 2) + 0; if (match($0, /exec\/s: [0-9]+/)) rate = substr($0, RSTART + 8, RLENGTH - 8) + 0 }
      /^== run end/ { flush() }
      END { flush(); printf "%d %d\n", total, low }' "${logs[@]}")
    # The running workers' latest rates (a log whose last run has ended counts no more).
    rate=$(for log in "${logs[@]}"; do
      grep -E '^== run (start|end)' "$log" | tail -n 1 | grep -q '^== run start' || continue
      grep -oE 'exec/s: [0-9]+' "$log" | tail -n 1 | awk '{print $2}'
    done | awk '{s += $1} END {printf "%d", s}')
    start=$(grep -h -m1 -E '^#[0-9]+\s+INITED' "${logs[@]}" | grep -oE 'cov: [0-9]+ ft: [0-9]+' | head -n 1 |
      awk '{print $2 "/" $4}')
    latest=$(for log in "${logs[@]}"; do grep -E '^#[0-9]+' "$log" | grep -oE 'cov: [0-9]+ ft: [0-9]+' | tail -n 1; done |
      awk '{if ($4 > ft) {ft = $4; cov = $2}} END {if (ft != "") print cov "/" ft}')
    corpus=$(find "corpus/$target" -type f 2>/dev/null | wc -l)
    found=$(ls "artifacts/$target" 2>/dev/null | sed -E 's/-.*//' | sort | uniq -c |
      awk '{printf "%s%s x%s", sep, $2, $1; sep=", "}')
    printf '%-16s %7s %26s %9s %16s %16s %8s %s\n' "$target" "${#logs[@]}" "$execs [$reported]" "$rate" \
      "${start:--}" "${latest:--}" "$corpus" "${found:-none}"
  done
  local running=0
  for pid in $(pgrep -f "^bin/[a-z_]+_fuzz " || true); do
    [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$dir" ] && running=$((running + 1))
  done
  echo "fuzzers running: $running"
  for file in artifacts/*/*; do [ -e "$file" ] && echo "artifact: $dir/$file"; done
  true
}

case ${1:-} in
  start) shift && start "$@" ;;
  worker) shift && worker "$@" ;;
  summary) shift && summary "$@" ;;
  *) sed -n '2,12p' "$0" >&2 && exit 2 ;;
esac
