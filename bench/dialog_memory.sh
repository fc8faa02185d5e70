#!/bin/sh
# Resident memory of the game over the demo title under the dummy video and audio drivers, with the
# default allocator settings:
# - dialogs: a game on the real clock opens each dialog of the menu once (save, load, system settings,
#   sound settings, name) and the go-back question, each up for 20 frames; the resident size is sampled
#   every 0.1 s and printed as it was just before the first dialog and at the end, with the peak;
# - full play: the playback of the demo suite's full play (taken from a run of that test) under
#   /usr/bin/time -v, three times: the peaks.
# Usage: bench/dialog_memory.sh [BUILD_DIR]   (default build/release)
set -eu
build=$(cd "${1:-build/release}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/tmp"
cp "$build/bin/orventis" "$work/bin/"
ln -s "$build/data" "$work/data"

kib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

# The logo clicked away, a new game, then the dialogs from frame 600 on; the end at frame 1100.
{
    echo "at 3 mouse move 400 300"
    for f in 5 10 15; do echo "at $f mouse down left"; echo "at $((f + 1)) mouse up left"; done
    echo "at 40 mouse move 572 372"
    for f in 60 90 120; do echo "at $f mouse down left"; echo "at $((f + 2)) mouse up left"; done
    f=600
    for command in 40010 40011 40028 40027 40029; do
        echo "at $f menu $command"
        echo "at $((f + 20)) answer cancel"
        f=$((f + 60))
    done
    echo "at $f key down Left Ctrl"
    echo "at $((f + 1)) key down Z"
    echo "at $((f + 2)) key up Z"
    echo "at $((f + 3)) key up Left Ctrl"
    echo "at $((f + 20)) answer no"
    echo "at 1100 end"
} >"$work/bin/dialogs.txt"

(cd "$work/bin" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVENTIS_PLAYBACK=dialogs.txt \
    exec ./orventis >/dev/null 2>&1) &
game=$!
start=$(date +%s.%N)
before=0 last=0 peak=0
while [ -r "/proc/$game/status" ]; do
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$game/status" 2>/dev/null || true)
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$game/status" 2>/dev/null || true)
    [ -n "$rss" ] || break
    last=$rss peak=$hwm
    # Frame 600 comes about 10 s after the start.
    if awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN { exit !(n - s < 9.5) }'; then before=$rss; fi
    sleep 0.1
done
wait "$game" || true
echo "dialogs: resident before the first dialog $(kib "$before"), after every dialog $(kib "$last"), peak $(kib "$peak")"

# The full play's playback, as the demo suite writes it beside its copy of the game.
(TMPDIR="$work/tmp" "$build/bin/test_demo" --gtest_filter='DemoFullPlay.*' >/dev/null 2>&1 || true) &
suite=$!
# Its standard error file is made once the playback has been written and the game starts.
while [ -z "$(find "$work/tmp" -name stderr.txt 2>/dev/null | head -1)" ] && kill -0 "$suite" 2>/dev/null; do
    sleep 0.01
done
found=$(find "$work/tmp" -name play.txt | head -1)
[ -n "$found" ] && cp "$found" "$work/bin/full.txt"
wait "$suite" || true
[ -f "$work/bin/full.txt" ] || { echo "full play: no playback found" >&2; exit 1; }
# The peak differs from run to run (the allocator's heap grows with the order of allocations): three runs.
peaks=""
for run in 1 2 3; do
    rm -rf "$work/bin/save" "$work/bin/save00.dat" "$work/bin/orventis.ini" "$work"/bin/*.png
    (cd "$work/bin" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVENTIS_PLAYBACK=full.txt \
        /usr/bin/time -v -o "$work/time.txt" ./orventis >/dev/null 2>&1 || true)
    peaks="$peaks${peaks:+, }$(kib "$(awk -F': ' '/Maximum resident/ { print $2 }' "$work/time.txt")")"
done
echo "full play: peak $peaks"
