#!/usr/bin/env bash
# Builds Quirn (and its tools quirn-modplay and quirn-store) in the checkout and plays the
# show in a window. Extra arguments go to quirn (see --help); relative paths in them count
# from the directory run.sh was started in, as screenshots do.
#   ./run.sh --web [PORT]   builds the web player into build-web/ in the checkout and serves
#                           it on 127.0.0.1 (port 8019 unless given) until interrupted.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
if [ "${1:-}" = "--web" ]; then
  port=${2:-8019}
  if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "run.sh: --web takes a port number (1-65535), not '$port'" >&2
    exit 2
  fi
  (cd "$root" && scripts/build-web.sh build-web)
  echo "The show: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build-web"
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIRN_TESTS=OFF \
  -DQUIRN_BENCH=OFF >/dev/null
cmake --build "$root/build" --target quirn-program quirn-lengths quirn-modplay quirn-store
exec "$root/build/quirn" "$@"
