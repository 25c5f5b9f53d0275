#!/usr/bin/env bash
# Builds the four libFuzzer targets with clang and runs them side by side for a bounded
# time, each with WORKERS parallel processes (libFuzzer's -fork), on seed corpora made here:
# the repository's small test modules and the forged ones, small ELF programs behind an
# argument header (store_fuzz and picture_fuzz share them), and palette PNGs of the forged
# pictures (with hand-made odd ones when python3 is there), plus every saved regression
# input. Fails when any target saved a failing input or fails on a regression input.
#   fuzz/run_fuzzers.sh [SECONDS_PER_TARGET] [BUILD_DIR] [WORKERS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
workers=${3:-2}
mods=tests/data/mods

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUIRN_SANITIZE=address,undefined \
  -DQUIRN_FUZZ=ON -DQUIRN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target module_fuzz store_fuzz picture_fuzz png_import_fuzz
# The forged modules and pictures add seeds; without them the other seeds still serve.
cmake --build "$build" --target quirn-program quirn-store >/dev/null 2>&1 ||
  echo "run_fuzzers: no forged modules or pictures; seeding without them"

seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{module,store,png} "$build"/fuzz-corpus/{module,store,picture,png}

# Modules: every file of the collection (the traces and notes are no modules, which is fine)
# and the show's own five.
n=0
if [ -d "$mods" ]; then
  while IFS= read -r -d '' file; do
    cp "$file" "$seeds/module/seed$n"
    n=$((n + 1))
  done < <(find "$mods" -type f -print0)
fi
cp "$build"/quirn0?.dat "$seeds/module/" 2>/dev/null || true

# Program files: 11 argument bytes (LoadPicture's seven, a reader index, the shape bit and
# two size bytes), then a small ELF program.
header() { printf "$(printf '\\x%02x' "$@")"; }
elf=/usr/bin/true
{ header 23 0 0 0 255 2 255 23 0 0 16; cat "$elf"; } >"$seeds/store/exact"
{ header 0 0 0 0 255 3 0 0 1 0 0; cat "$elf"; } >"$seeds/store/alone"
{ header 5 10 20 98 121 2 255 5 0 255 15; cat "$elf"; } >"$seeds/store/short"
{ header 22 255 255 200 10 1 7 255 0 64 31; cat "$elf"; } >"$seeds/store/long"

# Pictures: records of the forged store.
for k in 0 5 7 12 13 15 16 19 21 22; do
  "$build/quirn-store" extract "$build/quirn" "$k" "$seeds/png/record$k.png" 2>/dev/null || true
done
if command -v python3 >/dev/null; then
  python3 - "$seeds/png" <<'EOF'
import struct, sys, zlib
out = sys.argv[1]
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
def png(w, h, depth, ctype, data, plte=None, trns=None, interlace=0):
    b = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, interlace))
    if plte is not None: b += chunk(b'PLTE', plte)
    if trns is not None: b += chunk(b'tRNS', trns)
    return b + chunk(b'IDAT', zlib.compress(data, 9)) + chunk(b'IEND', b'')
def rows(w, h, depth, channels=1):
    rb = (w * depth * channels + 7) // 8
    return b''.join(b'\0' + bytes((x * 7 + y) & 255 for x in range(rb)) for y in range(h))
pal = lambda n: bytes(i * 3 % 256 for i in range(3 * n))
for d in (1, 2, 4, 8):
    open(f'{out}/pal{d}.png', 'wb').write(png(320, 200, d, 3, rows(320, 200, d), pal(1 << d)))
open(f'{out}/short_palette.png', 'wb').write(png(320, 200, 8, 3, rows(320, 200, 8), pal(16)))
open(f'{out}/trns.png', 'wb').write(png(320, 200, 8, 3, rows(320, 200, 8), pal(256), bytes(16)))
open(f'{out}/small.png', 'wb').write(png(32, 20, 4, 3, rows(32, 20, 4), pal(16)))
open(f'{out}/grey.png', 'wb').write(png(320, 200, 8, 0, rows(320, 200, 8)))
open(f'{out}/rgb.png', 'wb').write(png(320, 200, 8, 2, rows(320, 200, 8, 3)))
passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
data = b''
for xs, ys, dx, dy in passes:
    pw, ph = (320 - xs + dx - 1) // dx, (200 - ys + dy - 1) // dy
    data += b''.join(b'\0' + bytes((x + y) & 255 for x in range(pw)) for y in range(ph))
open(f'{out}/interlaced.png', 'wb').write(png(320, 200, 8, 3, data, pal(256), interlace=1))
good = png(320, 200, 8, 3, rows(320, 200, 8), pal(256))
open(f'{out}/truncated.png', 'wb').write(good[:len(good) // 2])
EOF
fi

# The inputs earlier runs failed on, replayed first: each must pass. Each target's
# regressions folder, and the seed folder it fuzzes from.
targets="module_fuzz:module:module:16384 store_fuzz:store:store:70000 picture_fuzz:picture:store:70000
png_import_fuzz:png:png:65536"
for entry in $targets; do
  IFS=: read -r target corpus _ _ <<<"$entry"
  if [ -d "fuzz/regressions/$corpus" ] && [ -n "$(ls -A "fuzz/regressions/$corpus")" ]; then
    "$build/$target" -runs=0 "fuzz/regressions/$corpus"/* >"$build/fuzz-regressions-$corpus.log" 2>&1 ||
      { echo "run_fuzzers: $target fails on a regression input (see $build/fuzz-regressions-$corpus.log)"; exit 1; }
  fi
done

artifacts=$build/fuzz-artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
export TMPDIR=${TMPDIR:-/tmp}
run() {
  local target=$1 corpus=$2 seed=$3 max_len=$4 regressions=()
  [ -d "fuzz/regressions/$corpus" ] && regressions=("fuzz/regressions/$corpus")
  "$build/$target" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$artifacts/$corpus-" "$build/fuzz-corpus/$corpus" "$seeds/$seed" \
    "${regressions[@]}" >"$build/fuzz-$corpus.log" 2>&1
  grep -E "^#[0-9]+" "$build/fuzz-$corpus.log" | tail -n 1 | sed "s/^/$target: /"
}
for entry in $targets; do
  IFS=: read -r target corpus seed max_len <<<"$entry"
  run "$target" "$corpus" "$seed" "$max_len" &
done
wait
if [ -n "$(ls -A "$artifacts")" ]; then
  echo "fuzzers saved failing inputs:" && ls "$artifacts"
  exit 1
fi
