#!/usr/bin/env bash
# Checks that the folders of src/host/ include only folders below them, in the order the
# host README gives; prints each upward include and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src/host"
layers=(app window headless session record audio files cli)
# The rank of each folder: a folder may include folders of a higher rank; window and headless
# share one rank and never include each other.
declare -A rank=([app]=0 [window]=1 [headless]=1 [session]=2 [record]=3 [audio]=4 [files]=5 [cli]=5)
bad=0
for folder in "${layers[@]}"; do
  while IFS=: read -r file line text; do
    target=$(sed -E 's|.*#include "host/([a-z_]+)/.*|\1|' <<<"$text")
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]+set}" ]; then
      echo "$folder/$file:$line: includes an unknown host folder: $text"; bad=1
    elif [ "${rank[$target]}" -le "${rank[$folder]}" ]; then
      echo "$folder/$file:$line: includes a folder above or beside it: $text"; bad=1
    fi
  done < <(cd "$folder" && grep -rHn --include='*.cpp' --include='*.h' '#include "host/' . | sed 's|^\./||' || true)
done
[ "$bad" = 0 ] && echo "host folders include downward only"
exit "$bad"
