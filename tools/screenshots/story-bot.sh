#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the story through to the staff roll with velmora-headless --lockstep
# and keeps the run as a record: tools/screenshots.sh replays it for the
# story's pictures. Needed again only when a change of play makes the record
# lose its way (the pictures it gives then show something else).
#
#   bash tools/screenshots/story-bot.sh BUILD_DIR OUT.rec
#
# The player places a stone on the cell that turns the most (ties: the first,
# column by column) and plays no skill; a lost chapter starts the story again
# from the Title, whose random numbers then start elsewhere. Chapter four's
# talk is turned a page every 40 frames (the README shows it); every other
# talk and page is skipped or turned at once.
set -eu
build=$(cd "$1" && pwd)
record=$2
dir=$(mktemp -d /tmp/velmora-story-bot-XXXXXX)
trap 'rm -rf "$dir"' EXIT
ln -s "$build/data" "$dir/data"

coproc GAME { "$build/velmora-headless" --dir "$dir" --lockstep --trace - --shots-only --record "$record"; }
trace=${GAME[0]} keys_in=${GAME[1]}

# A whole number of the frame's trace line into the variable of its name
# (no subshells: the bot answers 66 000 frames).
get() {
    for name; do
        [[ $line =~ \"$name\":(-?[0-9]+) ]] && printf -v "$name" '%s' "${BASH_REMATCH[1]}"
    done
}

# The marked cell that turns the most into col and row; best stays 0 when none is.
best_cell() {
    best=0
    [[ $line =~ \"move_marks\":\[([-0-9,]+)\] ]] || return 0
    local IFS=, i=0 v
    for v in ${BASH_REMATCH[1]}; do
        if ((v > best)); then best=$v col=$((i / 8)) row=$((i % 8)); fi
        i=$((i + 1))
    done
}

echo "" >&"$keys_in"
rolled=0
while read -r line <&"$trace"; do
    get frame scene fade
    keys=""
    even=$((frame % 2 == 0))
    if ((scene == 9)); then
        rolled=$((rolled + 1))
        # the staff roll's first lines are in the record; then the run ends
        if ((rolled > 2200)); then break; fi
    elif ((fade == 255 && (scene == 1 || scene == 2) && even)); then
        keys=Z
    elif ((scene == 10 && fade == 255)); then
        get match_phase story_chapter talk_step
        if ((talk_step < 100 && match_phase <= 3)); then
            if ((story_chapter == 4)); then ((frame % 40 == 0)) && keys=Z; else keys=LCTRL; fi
        elif ((match_phase == 2 && even)) && [[ $line =~ \"current_seat\":0, ]] && [[ $line =~ \"skill_active\":0, ]]; then
            best_cell
            if ((best == 0)); then
                keys=LCTRL
            else
                get cursor_col cursor_row
                dc=$(((col - cursor_col + 8) % 8)) dr=$(((row - cursor_row + 8) % 8))
                if ((dc == 0 && dr == 0)); then keys=Z
                elif ((dc != 0)); then ((dc <= 4)) && keys=RIGHT || keys=LEFT
                else ((dr <= 4)) && keys=DOWN || keys=UP
                fi
            fi
        elif ((match_phase == 4 && even)) && [[ $line =~ \"cursor_row\":9, ]]; then
            keys=Z
        fi
    fi
    echo "$keys" >&"$keys_in"
done
# the end of its input ends the run, and the record gets its closing line
exec {keys_in}>&-
wait "$GAME_PID" || true
echo "record written to $record, ending in the staff roll" >&2
