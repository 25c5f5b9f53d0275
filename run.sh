#!/usr/bin/env bash
# Builds Quirn (and its tools quirn-modplay and quirn-store) in the checkout and plays the
# show in a window. Extra arguments go to quirn (see --help); relative paths in them count
# from the directory run.sh was started in, as screenshots do.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIRN_BENCH=OFF >/dev/null
cmake --build "$root/build" --target quirn-program quirn-lengths quirn-modplay quirn-store
exec "$root/build/quirn" "$@"
