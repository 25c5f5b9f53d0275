#!/usr/bin/env bash
# Recording the whole show at 1600x1200 as .mp4 with each --record-quality, side by side in
# one run: wall time (and the show's length over it), CPU time, peak memory, file size, and
# the pictures' mean error and PSNR against PNG snapshots of the same run (two short
# recordings from parts with detailed pictures).
#   bench/record_bench.sh BUILD_DIR [QUALITIES...]
#   bench/record_bench.sh build fast balanced small
set -eu
build=$1
shift
qualities=(fast balanced small)
[ $# -gt 0 ] && qualities=("$@")
quirn=$build/quirn
compare=$build/record_compare
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$quirn" --headless --timeline "$work/t.json"
show_s=$(python3 -c "import json; print(json.load(open('$work/t.json'))['end'])")
part_start() { python3 -c "import json; print([p['start'] for p in json.load(open('$work/t.json'))['parts'] if p['index']==$1][0])"; }
four=$(part_start 4)
water=$(part_start 13)
printf '%-9s %8s %8s %9s %8s %9s %10s %8s\n' quality wall_s speed cpu_s rss_MB size_MB mean_err PSNR_dB
for q in "${qualities[@]}"; do
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$quirn" --headless --record "$work/show.mp4" \
    --record-quality "$q"
  read -r wall user sys rss <"$work/time"
  size=$(stat -c %s "$work/show.mp4")
  rm -f "$work/show.mp4"
  "$quirn" --headless --from 4 --until "$(echo "$four + 1.3" | bc)" --record "$work/a.mp4" \
    --record-quality "$q" --frames "$work/a" \
    --at "$(echo "$four + 0.5" | bc),$(echo "$four + 0.9" | bc),$(echo "$four + 1.2" | bc)"
  "$quirn" --headless --from 13 --until "$(echo "$water + 1.3" | bc)" --record "$work/b.mp4" \
    --record-quality "$q" --frames "$work/b" \
    --at "$(echo "$water + 0.5" | bc),$(echo "$water + 0.9" | bc),$(echo "$water + 1.2" | bc)"
  qa=$("$compare" "$work/a.mp4" "$four" "$work"/a/at-*.png)
  qb=$("$compare" "$work/b.mp4" "$water" "$work"/b/at-*.png)
  err=$(echo "$qa $qb" | awk '{print ($3 + $12) / 2}')
  psnr=$(echo "$qa $qb" | awk '{print ($5 + $14) / 2}')
  rm -rf "$work/a" "$work/b" "$work"/a.mp4 "$work"/b.mp4
  printf '%-9s %8.1f %7.2fx %9.1f %8.0f %9.1f %10.3f %8.2f\n' "$q" "$wall" \
    "$(echo "$show_s / $wall" | bc -l)" "$(echo "$user + $sys" | bc)" "$(echo "$rss / 1024" | bc)" \
    "$(echo "$size / 1048576" | bc -l)" "$err" "$psnr"
done
echo "show: $show_s s of virtual time; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
