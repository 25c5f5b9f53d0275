#!/usr/bin/env bash
# Builds Quirn with its tests and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build_dir=${QUIRN_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRN_BENCH=ON ${QUIRN_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir"
cd "$build_dir"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
