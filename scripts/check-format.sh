#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the project's .clang-format makes of it,
# naming each file; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t listed < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tools tests bench fuzz -name '*.cpp' -o -name '*.h')
files=()
for file in "${listed[@]}"; do
  [ -f "$file" ] && files+=("$file")
done
# One clang-format process checks every file (one per file took twenty seconds); only when
# that fails are the files checked one by one, to name them.
if ! clang-format --dry-run -Werror "${files[@]}" >/dev/null 2>&1; then
  unformatted=()
  for file in "${files[@]}"; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
      unformatted+=("$file")
    fi
  done
  if [ "${#unformatted[@]}" -eq 0 ]; then
    echo "clang-format failed on the files together but on none alone" >&2
    exit 1
  fi
  printf 'not formatted (clang-format -i FILE): %s\n' "${unformatted[@]}"
  exit 1
fi
echo "${#files[@]} files formatted"
