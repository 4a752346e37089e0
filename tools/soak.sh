#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak: N free battles of four computer seats through velmora-headless, each
# with a random level, stage, music, characters and colours (shared colours
# happen often). Every run first leaves the Title for the set-up and comes
# back after a random wait, so the Title seeds the game's random numbers with
# a different frame count each time. Reports per run and in total: matches
# finished, frames, nonzero exits and sanitizer reports.
#
#   tools/soak.sh [N] [BUILD_DIR]      N defaults to 20, BUILD_DIR to build-test
#   SOAK_SEED=123 tools/soak.sh 5      the same runs again
set -u
count=${1:-20}
build=$(cd "${2:-$(dirname "$0")/../build-test}" && pwd) || exit 2
runner=$build/velmora-headless
[ -x "$runner" ] || { echo "no runner at $runner" >&2; exit 2; }
[ -d "$build/data" ] || { echo "no data set at $build/data" >&2; exit 2; }
seed=${SOAK_SEED:-$(( $(date +%s) % 100000 ))}
RANDOM=$seed
last_frame=${SOAK_FRAMES:-200000}   # far beyond any match; a run that reaches it never finished
work=$(mktemp -d /tmp/velmora-soak-XXXXXX)
[ -n "${SOAK_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
echo "soak: $count runs, seed $seed, runner $runner"

# Key script writing: one key press every 4 frames from $frame on.
press() {
    for key in "$@"; do
        echo "$frame $key" >> "$keys"
        frame=$((frame + 4))
    done
}
repeat() { local n=$1 key=$2; for ((k = 0; k < n; k++)); do press "$key"; done; }

# A confirmed choice fades out in 32 frames and the next scene fades in for
# 64; a little slack on top.
NEXT_SCENE=100

write_keys() {
    keys=$1
    : > "$keys"
    frame=250                            # the Title first takes input here
    press DOWN Z                         # to the free-battle set-up ...
    frame=$((frame - 4 + NEXT_SCENE + RANDOM % 600))
    press X                              # ... and back after a random wait
    frame=$((frame - 4 + NEXT_SCENE))
    press DOWN Z
    frame=$((frame - 4 + NEXT_SCENE))
    level=$((RANDOM % 5)); stage=$((RANDOM % 3)); music=$((RANDOM % 7))
    # row 1: up to three computers; row 0: no human; row 1: the fourth computer
    press DOWN RIGHT RIGHT UP LEFT DOWN RIGHT DOWN   # now on row 2, the level (2 at first)
    if ((level >= 2)); then repeat $((level - 2)) RIGHT; else repeat $((2 - level)) LEFT; fi
    press DOWN; repeat "$stage" RIGHT
    press DOWN; repeat $((music - 1 < 0 ? 0 : music - 1)) RIGHT; ((music == 0)) && press LEFT
    press DOWN
    characters=""; colours=""
    for seat in 0 1 2 3; do
        character=$((RANDOM % 7)); colour=$((RANDOM % 7 + 1))
        repeat "$character" RIGHT; press DOWN
        repeat $(((colour - seat - 1 + 7) % 7)) RIGHT; press DOWN
        characters="$characters$character"; colours="$colours$colour"
    done
    # nobody reads X or Z while computers play; they leave the result, and on
    # the Title together they end the program
    for ((f = frame + 200; f < last_frame; f += 10)); do echo "$f X Z"; done >> "$keys"
}

# From the trace on standard input: last frame, frame the match ended (phase
# 4), frame of its result (phase 5), winner, frames the match ran, and the
# skills used (the skill shown when a skill turn starts), comma-separated.
read_trace() {
    awk '
    function field(name,   m) {
        if (match($0, "\"" name "\":-?[0-9]+")) return substr($0, RSTART + length(name) + 3, RLENGTH - length(name) - 3)
        return ""
    }
    {
        frame = field("frame"); scene = field("scene")
        if (scene == 10) {
            phase = field("match_phase")
            if (!start) start = frame
            if (phase == 4 && !ended) ended = frame
            if (phase == 5 && !result) { result = frame; winner = field("turn_seat") }
            active = field("skill_active")
            if (active == 1 && last_active != 1) used[field("menu_index")] = 1
            last_active = active
        }
    }
    END {
        skills = ""
        for (s in used) skills = skills (skills == "" ? "" : ",") s
        printf "%d %d %d %s %d %s\n", frame, ended, result, (winner == "" ? "-" : winner), (ended ? ended - start : 0), (skills == "" ? "-" : skills)
    }'
}

finished=0; failures=0; total_frames=0; match_frames=0
declare -A skills_seen
for ((run = 1; run <= count; run++)); do
    dir=$work/run$run
    mkdir -p "$dir"
    ln -s "$build/data" "$dir/data"
    printf '\006' > "$dir/save.dat"                     # story progress 6: every character
    head -c 63 /dev/zero >> "$dir/save.dat"
    write_keys "$dir/keys.txt"
    "$runner" --dir "$dir" --keys "$dir/keys.txt" --frames $last_frame --trace - 2> "$dir/stderr" |
        read_trace > "$dir/summary"
    status=${PIPESTATUS[0]}
    read -r frames ended result winner played skills < "$dir/summary"
    for s in ${skills//,/ }; do [ "$s" != - ] && skills_seen[$s]=1; done
    sanitizer=no
    grep -qE "AddressSanitizer|LeakSanitizer|runtime error|UndefinedBehavior" "$dir/stderr" && sanitizer=YES
    ok=yes
    if ((status != 0)) || [ "$sanitizer" = YES ] || ((result == 0)); then ok=NO; failures=$((failures + 1)); fi
    ((result > 0)) && finished=$((finished + 1))
    total_frames=$((total_frames + frames)); match_frames=$((match_frames + played))
    printf 'run %2d: level %d chars %s colours %s | exit %d, match frames %6d, result at %6d, winner %s, frames %6d, sanitizer %s, ok %s\n' \
        "$run" "$level" "$characters" "$colours" "$status" "$played" "$result" "$winner" "$frames" "$sanitizer" "$ok"
    if [ "$ok" = NO ]; then
        mkdir -p "$build/soak-failures" && cp -r "$dir" "$build/soak-failures/seed${seed}_run$run"
        head -c 2000 "$dir/stderr"
    fi
done
echo "soak: skills used: $(printf '%s\n' "${!skills_seen[@]}" | sort -n | tr '\n' ' ')"
echo "soak: $finished of $count matches finished, $failures failed; $total_frames frames in all, $match_frames in matches (seed $seed)"
((failures == 0))
