#!/usr/bin/env bash
# The host CPU use of a windowed run under Xvfb: the process's user + system time from /proc
# over SPAN seconds, after a 5 s start, as a share of one core. The dummy sound device
# consumes at about real time, so the clock is paced as with a real one.
#   bench/window_cpu.sh QUIRN SPAN [quirn options...]
#   bench/window_cpu.sh build/quirn 40 --present vga
set -u
bin=$1
span=$2
shift 2
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp +extension GLX >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$bin" "$@" 2>/dev/null &
quirn=$!
sleep 5
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$quirn/stat"; }
before=$(cpu)
start=$(date +%s.%N)
sleep "$span"
after=$(cpu)
end=$(date +%s.%N)
echo "${*:-default}: $(echo "scale=1; 100 * ($after - $before) / $ticks / ($end - $start)" | bc) % of one core over $span s"
kill -INT "$quirn"
sleep 1
kill -9 "$quirn" 2>/dev/null
kill "$xvfb"
wait 2>/dev/null
