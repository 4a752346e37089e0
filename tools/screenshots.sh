#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws every screenshot the README shows, from the current build, with the
# off-screen runner: the same build always draws the same pixels, and the
# test ScreenshotsStayTrue fails, naming the file, when a committed one
# differs. After a change to what the game shows, run it and commit docs/*.png.
#
#   sh tools/screenshots.sh [BUILD_DIR [OUT_DIR]]     defaults: build, docs
#
# The online pictures need a network namespace of their own (root, or
# unprivileged user namespaces), where the host's address is 192.0.2.2, its
# port 56381, its code WINDOW and its name Host, and the guest is Ilse. Without
# one they are left out, said so on standard error, and the status is 3.
# What each picture shows, and how it is reached, is in tools/screenshots/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
here=$root/tools/screenshots

# The online part runs inside its own network namespace (see the end).
if [ "${1:-}" = "--online-scene" ]; then
    shift
    scene=$1 build=$2 work=$3
    out=$work
    ip link set lo up
    ip addr add 192.0.2.2/24 dev lo
    runner=$build/velmora-headless
    cd "$work"
    mkdir -p host guest
    ln -s "$build/data" host/data
    ln -s "$build/data" guest/data
    host_options="--dir host --host 56381 --code WINDOW --name Host --wait-for 1 --assists"
    guest_options="--dir guest --join 127.0.0.1:56381 --code WINDOW --name Ilse"
    case $scene in
    setup)
        # Ilse has just joined; the set-up tells the players where to join
        "$runner" $host_options --frames 270 --shot "252:$out/online-setup.png" > host.log 2>&1 &
        sleep 0.5
        "$runner" $guest_options --frames 270 > guest.log 2>&1
        ;;
    move)
        # Ilse's stone lands on the host's screen, its gems still flying
        "$runner" $host_options --keys "$here/online-host.keys" --frames 760 --shot "712:$out/online-move.png" \
            > host.log 2>&1 &
        sleep 0.5
        "$runner" $guest_options --keys "$here/online-guest.keys" --frames 760 > guest.log 2>&1
        ;;
    waiting)
        # Ilse's machine stops answering after frame 705: the host runs on to
        # 715, ten frames past the last it knows every key of, and waits there
        "$runner" $host_options --keys "$here/online-host.keys" --frames 760 --shown-trace shown.trace \
            --shot "715:$out/online-waiting.png" > host.log 2>&1 &
        sleep 0.5
        # the guest's keys a line a frame, from the first frame it shares (187)
        awk 'NR == FNR { if ($1 ~ /^[0-9]+$/) { f = $1; $1 = ""; keys[f] = substr($0, 2) } next }
             END { for (f = 187; f <= 770; f++) print keys[f] > (f <= 705 ? "before" : "after") }' \
            "$here/online-guest.keys" /dev/null
        {
            cat before
            until grep -q '"frame":715,' shown.trace 2> /dev/null; do sleep 0.1; done
            sleep 1
            cat after
        } | "$runner" $guest_options --lockstep --frames 760 > guest.log 2>&1
        ;;
    esac
    wait
    exit 0
fi

build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)
runner=$build/velmora-headless
[ -x "$runner" ] && [ -d "$build/data" ] || { echo "screenshots: no velmora-headless and data set in $build" >&2; exit 2; }
work=$(mktemp -d /tmp/velmora-screenshots-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A working folder with the data set and, given a story progress, a save.dat.
folder() {
    mkdir -p "$work/$1"
    ln -s "$build/data" "$work/$1/data"
    if [ -n "${2:-}" ]; then
        printf "\\$(printf '%03o' "$2")" > "$work/$1/save.dat"
        head -c 63 /dev/zero >> "$work/$1/save.dat"
    fi
}

# The Title of a new game, the eclipse over the city.
folder title
"$runner" --dir "$work/title" --frames 262 --shots-only --shot "262:$out/title.png"

# A free battle of four computers: its set-up, the match with the assists, and
# the first turn of Astra's Moon Ring (found in the run's trace, so a change of
# play moves the picture with the skill).
folder battle 6
keys=$here/free-battle.keys
"$runner" --dir "$work/battle" --keys "$keys" --frames 12000 --shots-only --trace "$work/battle.trace"
skill=$(grep -m 1 -E '"scene_timer":90,"fade":255,"fading_out":0,"menu_index":19,.*"skill_active":1,' \
            "$work/battle.trace" | sed 's/^{"frame":\([0-9]*\),.*/\1/')
[ -n "$skill" ] || { echo "screenshots: Astra never plays Moon Ring in $keys" >&2; exit 1; }
"$runner" --dir "$work/battle" --keys "$keys" --frames "$skill" --shots-only --assists \
    --shot "490:$out/free-battle.png" --shot "2400:$out/match.png" --shot "$skill:$out/skill.png"

# The story, played through by tools/screenshots/story-bot.sh: the opening's
# first page, the talk before chapter four and the staff roll.
folder story
"$runner" --dir "$work/story" --replay "$here/story.rec" --shots-only \
    --shot "348:$out/story-opening.png" --shot "50420:$out/story-talk.png" --shot "67200:$out/staff-roll.png" \
    2> "$work/story.log" || { cat "$work/story.log" >&2; exit 1; }

# The three online pictures, each in a network namespace of its own, side by side.
if unshare -n true 2> /dev/null; then
    isolate="unshare -n"
elif unshare -rn true 2> /dev/null; then
    isolate="unshare -rn"
else
    echo "screenshots: the online pictures are left out: no network namespace can be made here" >&2
    exit 3
fi
for scene in setup move waiting; do
    mkdir -p "$work/online-$scene"
    $isolate sh "$0" --online-scene "$scene" "$build" "$work/online-$scene" &
done
wait
for scene in setup move waiting; do
    picture=$work/online-$scene/online-$scene.png
    if [ ! -s "$picture" ]; then
        echo "screenshots: online-$scene.png was not drawn:" >&2
        cat "$work/online-$scene/host.log" "$work/online-$scene/guest.log" >&2
        exit 1
    fi
    cp "$picture" "$out/"
done
