#!/usr/bin/env bash
# Builds the web player: the virtual PC and the demo compiled to WebAssembly with emscripten,
# the page's scripts and the demo's files, into one folder that any static web server can
# serve (default build-web/).
#   scripts/build-web.sh [--native DIR] [OUT]
#   --native DIR  a native build directory whose picture store, modules and ROM fonts are
#                 already built (the CMake target passes its own); without it the native
#                 build in build/ is configured and built first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=
out=
while [ $# -gt 0 ]; do
  case "$1" in
    --native) native=$2; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "build-web.sh: unknown option $1" >&2; exit 2 ;;
    *) out=$1; shift ;;
  esac
done
out=${out:-$root/build-web}
# Debian's emcc runs JavaScript tools that look for Debian's node modules (acorn) here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if ! command -v emcmake >/dev/null || ! command -v em++ >/dev/null; then
  echo "build-web.sh: emscripten (emcmake, em++) not found; scripts/install-deps.sh installs it" >&2
  exit 1
fi

if [ -z "$native" ]; then
  native=$root/build
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIRN_BENCH=OFF >/dev/null
  cmake --build "$native" --target quirn-program
fi
native=$(cd "$native" && pwd)
for file in generated/rom_fonts.cpp forge/pictures.store quirn01.dat quirn02.dat quirn03.dat \
            quirn04.dat quirn05.dat; do
  if [ ! -f "$native/$file" ]; then
    echo "build-web.sh: $native/$file is missing (build the native quirn-program first)" >&2
    exit 1
  fi
done

objects=$native/web-obj
emcmake cmake -S "$root/src/web" -B "$objects" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUIRN_ROM_FONTS="$native/generated/rom_fonts.cpp" >/dev/null
cmake --build "$objects"

# Assembled beside the target and renamed when complete.
partial=$out.partial
rm -rf "$partial"
mkdir -p "$partial"
cp "$root/src/web/index.html" "$root/src/web/player.js" "$root/src/web/keys.js" \
  "$root/src/web/audio-worklet.js" "$objects/quirn.js" "$objects/quirn.wasm" "$partial/"
cp "$native/forge/pictures.store" "$partial/pictures.store"
cp "$native"/quirn0[1-5].dat "$partial/"
files=(./ index.html player.js keys.js audio-worklet.js quirn.js quirn.wasm pictures.store
       quirn01.dat quirn02.dat quirn03.dat quirn04.dat quirn05.dat)
version=$(cd "$partial" && cat "${files[@]:1}" | sha256sum | cut -c1-16)
list=$(printf "'%s', " "${files[@]}")
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|${list%, }|" "$root/src/web/sw.js" >"$partial/sw.js"
rm -rf "$out"
mv "$partial" "$out"
echo "build-web.sh: wrote $out"
