#!/bin/sh
# Processor time of the game while a page of the demo title waits for a click on the real clock:
# two headless runs that differ only by 600 frames (10 s at 60 frames a second) spent at the page wait;
# the difference of their CPU times over the difference of their wall times is printed.
# Usage: bench/page_wait_cpu.sh [BUILD_DIR]   (default build/release)
set -eu
build=$(cd "${1:-build/release}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cp "$build/bin/orventis" "$work/bin/"
ln -s "$build/data" "$work/data"

# The logo clicked away, the title's new game, then nothing: the first page is typed and waits.
run() {
    {
        echo "at 3 mouse move 400 300"
        for f in 5 10 15; do echo "at $f mouse down left"; echo "at $((f + 1)) mouse up left"; done
        echo "at 40 mouse move 572 372"
        echo "at 60 mouse down left"
        echo "at 62 mouse up left"
        echo "at $1 end"
    } >"$work/bin/play.txt"
    (cd "$work/bin" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORVENTIS_PLAYBACK=play.txt \
        /usr/bin/time -f "%e %U %S" -o "$work/time.txt" ./orventis >/dev/null 2>&1 || true)
    cat "$work/time.txt" | tail -1
}

short=$(run 300)
long=$(run 900)
echo "$short" "$long" | awk '{
    wall = $4 - $1; cpu = ($5 + $6) - ($2 + $3);
    printf "page wait: %.2f s of CPU in %.2f s of wall time = %.1f %% of one core\n", cpu, wall, 100 * cpu / wall }'
