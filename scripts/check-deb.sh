#!/usr/bin/env bash
# Makes the .deb of a build tree with CPack, unpacks it into a temporary root (dpkg-deb -x,
# nothing is installed on this machine) and checks what it holds: the programs, the modules
# in share/quirn/, a man page and a completion per program that know every option of its
# --help, the desktop entry and icon, the library dependencies; then runs the unpacked
# quirn headless for a few virtual seconds and checks that its timeline has the first module
# loaded, which it can only have found in the install prefix, and records a second of it.
#   check-deb.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check-deb.sh BUILD_DIR}
build=$(cd "$build" && pwd)

fail() { echo "check-deb: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing (scripts/install-deps.sh installs it: cmake, dpkg, dpkg-dev, file)"
done
[ -f "$build/CPackConfig.cmake" ] || fail "$build has no CPackConfig.cmake (not a configured build tree)"
# What the install takes from the build tree: all of it built (cmake --build, no --target).
for built in quirn quirn-modplay quirn-store quirn-record.so quirn-window.so quirn01.dat quirn05.dat man/quirn.1 completions/quirn; do
  [ -f "$build/$built" ] || fail "$build/$built is not built (run cmake --build $build first)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quirn-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package, made beside nothing of the build tree's own.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$work"/out/*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no .deb (see above)"
deb=${debs[0]}
echo "check-deb: made $(basename "$deb") ($(stat -c %s "$deb") bytes)"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libpng libavcodec libc6; do
  grep -q "$library" <<<"$depends" || fail "Depends does not name $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
for file in bin/quirn bin/quirn-modplay bin/quirn-store lib/quirn/quirn-record.so lib/quirn/quirn-window.so \
    share/quirn/quirn01.dat share/quirn/quirn02.dat share/quirn/quirn03.dat \
    share/quirn/quirn04.dat share/quirn/quirn05.dat \
    share/applications/quirn.desktop share/icons/hicolor/scalable/apps/quirn.svg; do
  [ -s "$usr/$file" ] || fail "the package has no /usr/$file"
done
[ -x "$usr/bin/quirn" ] || fail "/usr/bin/quirn is not executable"
# The program file is the built one, byte for byte: its picture store is its tail.
cmp -s "$usr/bin/quirn" "$build/quirn" || fail "/usr/bin/quirn differs from $build/quirn"

# Every option --help lists is in the man page and the completion.
for program in quirn quirn-modplay quirn-store; do
  man=$usr/share/man/man1/$program.1
  [ -f "$man" ] || [ -f "$man.gz" ] || fail "the package has no man page for $program"
  [ -f "$man" ] || man=$man.gz
  completion=$usr/share/bash-completion/completions/$program
  [ -s "$completion" ] || fail "the package has no bash completion for $program"
  bash -n "$completion" || fail "the bash completion of $program does not parse"
  page=$(zcat -f "$man")
  # What the completion offers for the first word, as bash would ask for it ("-" and "").
  offered=$(for cur in - ""; do
    bash -c 'source "$1"; COMP_WORDS=("$2" "$3"); COMP_CWORD=1; "$4" 2>/dev/null
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$program" "$cur" "_${program//-/_}"
  done)
  help=$("$usr/bin/$program" --help)
  while read -r option; do
    grep -qF -- "\\-\\-${option#--}" <<<"$page" || fail "the man page of $program lacks $option"
    grep -qxF -- "$option" <<<"$offered" || fail "the completion of $program does not offer $option"
  done < <(grep -oE '^  --[a-z-]+' <<<"$help" | sed 's/^ *//')
  # The commands of the usage lines ("quirn-store list ...").
  while read -r command; do
    grep -qxF -- "$command" <<<"$offered" || fail "the completion of $program does not offer $command"
  done < <(sed -nE "s/^(usage: |       )$program ([a-z][a-z-]*).*/\\2/p" <<<"$help")
done

# Run from the temporary root, from a folder with no modules in it: they must come from
# /usr/share/quirn beside /usr/bin.
mkdir "$work/run"
(cd "$work/run" && "$usr/bin/quirn" --headless --machine instant --until 4 \
  --timeline "$work/run/timeline.json") >"$work/run.log" 2>&1 || {
  cat "$work/run.log" >&2
  fail "the unpacked quirn failed"
}
timeline=$(cat "$work/run/timeline.json")
grep -qE '"file":"quirn01\.dat","start":[0-9.]+,"loaded":true' <<<"$timeline" ||
  fail "the timeline has no loaded quirn01.dat (the modules were not found in the prefix): $timeline"
echo "check-deb: the unpacked quirn played quirn01.dat from $usr/share/quirn"

# A recording: the FFmpeg plugin must be found in /usr/lib/quirn from /usr/bin.
(cd "$work/run" && "$usr/bin/quirn" --headless --machine instant --until 1 \
  --record "$work/run/show.mkv") >"$work/record.log" 2>&1 || {
  cat "$work/record.log" >&2
  fail "the unpacked quirn could not record"
}
[ -s "$work/run/show.mkv" ] || fail "the unpacked quirn wrote no recording"
echo "check-deb: the unpacked quirn recorded with $usr/lib/quirn/quirn-record.so"
