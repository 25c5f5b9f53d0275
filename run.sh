#!/usr/bin/env bash
# Builds Quirn and plays the show in a window. Extra arguments go to quirn (see --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIRN_TESTS=OFF -DQUIRN_BENCH=OFF >/dev/null
cmake --build build --target quirn-program
exec ./build/quirn "$@"
