#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Frames per second of velmora-headless playing a free battle of four
# computer seats with drawing and without a trace: the run is timed over a
# fixed number of frames (loading, the menus, then the match and its result).
#
#   tools/bench/headless_fps.sh [BUILD_DIR] [FRAMES]    defaults: build-bench, 20000
# BUILD_DIR needs velmora-headless; the data set comes from BUILD_DIR/data or,
# failing that, build-test/data.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
frames=${2:-20000}
data=$build/data
[ -d "$data" ] || data=$root/build-test/data
[ -d "$data" ] || { echo "no data set in $build or build-test" >&2; exit 2; }
dir=$(mktemp -d /tmp/velmora-fps-XXXXXX)
trap 'rm -rf "$dir"' EXIT
ln -s "$data" "$dir/data"
printf '\006' > "$dir/save.dat"   # story progress 6: every character
head -c 63 /dev/zero >> "$dir/save.dat"
# the free-battle set-up: four computers, no human, seats of characters 3 to 6
{
    echo "260 DOWN"; echo "270 Z"
    frame=380
    for key in DOWN RIGHT RIGHT UP LEFT DOWN RIGHT DOWN DOWN DOWN DOWN \
               RIGHT RIGHT RIGHT DOWN DOWN RIGHT RIGHT RIGHT RIGHT DOWN DOWN \
               RIGHT RIGHT RIGHT RIGHT RIGHT DOWN DOWN RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT DOWN DOWN; do
        echo "$frame $key"; frame=$((frame + 10))
    done
} > "$dir/keys.txt"
# wall time, and the processor time of the runner alone (a busy machine
# stretches the first but hardly the second)
TIMEFORMAT='%R %U %S'
times=$( { time "$build/velmora-headless" --dir "$dir" --keys "$dir/keys.txt" --frames "$frames" > /dev/null; } 2>&1 )
echo "$times" | awk -v f="$frames" '{
    printf "%d frames: %.2f s wall, %.0f frames per second; %.2f s of processor, %.0f frames per processor second\n",
           f, $1, f / $1, $2 + $3, f / ($2 + $3) }'
