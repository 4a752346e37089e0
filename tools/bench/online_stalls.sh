#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Online play over far lines: 2, 3 and 4 paced velmora-headless machines play
# a free battle on loopback, every guest behind a udp-relay of its own that
# delays each datagram by 0, 50, 100 and 150 ms one way (a guest's keys reach
# another guest through the host: twice that). For each case it prints the
# frames per second and the share of the time the machines waited for each
# other's keys (the slowest machine's), the longest single wait, and how many
# of the guests' own cursor keys showed on the very frame they went down.
#
#   tools/bench/online_stalls.sh [BUILD_DIR] [FRAMES]    defaults: build-bench, 2400
# BUILD_DIR needs velmora-headless, tools/relay/udp-relay and data.dat.
# Goal: four machines at 150 ms one way at 60 frames a second, waiting under 2 %.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
frames=${2:-2400}
for need in velmora-headless tools/relay/udp-relay data.dat; do
    [ -e "$build/$need" ] || { echo "online_stalls: no $need in $build" >&2; exit 2; }
done
work=$(mktemp -d /tmp/velmora-online-bench-XXXXXX)
pids=()
finish() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT

# keys by the shared game's frame: as in the online battle tests
periodic() {   # FIRST LAST KEY:PERIOD...
    awk -v a="$1" -v b="$2" -v periods="${*:3}" 'BEGIN { n = split(periods, s, " ")
        for (f = a; f <= b; f++) { line = ""
            for (i = 1; i <= n; i++) { split(s[i], kp, ":"); if (f % kp[2] == 0) line = line " " kp[1] }
            if (line != "") print f line } }'
}
{ printf '270 DOWN\n280 RIGHT\n290 DOWN\n300 DOWN\n310 DOWN\n320 DOWN\n330 RIGHT\n340 Z\n360 Z\n'
  periodic 400 "$frames" Z:41 RIGHT:23 DOWN:37 LCTRL:97; } > "$work/host.keys"
# each guest walks left on a rhythm of its own, so a move is known to be its own
left_period=(0 19 17 13)
for g in 1 2 3; do
    periodic 200 "$frames" Z:31 LEFT:${left_period[$g]} DOWN:29 RCTRL:89 C:71 > "$work/guest$g.keys"
done

# A guest's LEFT presses (alone on their frame, and no other guest's LEFT on
# it) that moved the cursor in the confirmed game, and how many of them moved
# it on that very frame as first shown there.
own_keys_on_time() {   # GUEST GUESTS CONFIRMED_TRACE SHOWN_TRACE
    local g=$1 n=$2 others=()
    for o in $(seq 1 "$n"); do [ "$o" = "$g" ] || others+=("$work/guest$o.keys"); done
    awk -v own="$work/guest$g.keys" -v confirmed="$3" -v shown="$4" '
        function field(line, name,   at) { at = index(line, "\"" name "\":"); if (!at) return -1
            return substr(line, at + length(name) + 3) + 0 }
        FILENAME == own { if (NF == 2 && $2 == "LEFT") left[$1] = 1; next }
        FILENAME != confirmed && FILENAME != shown { if (/LEFT/) delete left[$1]; next }
        FILENAME == confirmed { f = field($0, "frame"); col[f] = field($0, "cursor_col")
                                play[f] = field($0, "scene") == 10 && field($0, "match_phase") == 2; next }
        { f = field($0, "frame")
          if ((f in left) && play[f - 1] && play[f] && col[f] == (col[f - 1] + 7) % 8) {
              acted++; if (field($0, "cursor_col") == col[f]) on_time++ } }
        END { printf "%d %d\n", on_time, acted }' "$work/guest$g.keys" "${others[@]}" "$3" "$4"
}

run_case() {   # MACHINES DELAY_MS
    local n=$1 delay=$2 dir="$work/$1-$2" port guests=$(($1 - 1))
    mkdir -p "$dir"
    for m in host $(seq 1 $guests); do mkdir -p "$dir/$m"; ln -s "$build/data.dat" "$dir/$m/data.dat"; done
    "$build/velmora-headless" --dir "$dir/host" --host 0 --code BENCH1 --name host --frames "$frames" \
        --wait-for "$guests" --keys "$work/host.keys" > "$dir/host/log" 2>&1 &
    local host=$!
    pids+=("$host")
    until port=$(grep -o 'UDP port [0-9]*' "$dir/host/log" | grep -o '[0-9]*$'); do sleep 0.1; done
    local machines=("$host")
    for g in $(seq 1 $guests); do
        "$build/tools/relay/udp-relay" --listen 0 --to "127.0.0.1:$port" --delay "$delay" --seed "$g" > "$dir/relay$g" 2>/dev/null &
        pids+=("$!")
        local relay=""
        until relay=$(grep -o 'ready [0-9]*' "$dir/relay$g" | grep -o '[0-9]*$'); do sleep 0.05; done
        "$build/velmora-headless" --dir "$dir/$g" --join "127.0.0.1:$relay" --code BENCH1 --name "guest$g" \
            --frames "$frames" --keys "$work/guest$g.keys" --trace "$dir/$g/trace" --shown-trace "$dir/$g/shown" \
            > "$dir/$g/log" 2>&1 &
        pids+=("$!")
        machines+=("$!")
    done
    wait "${machines[@]}" || true
    awk -v n="$n" -v d="$delay" '
        /online: / { split($0, a, "("); fps = a[2] + 0; sub(/.*machines /, ""); waited = $0 + 0
                     if (min == "" || fps < min) min = fps; if (waited > worst) worst = waited }
        /longest waits:/ { line = $0; sub(/.*longest waits: /, "", line); k = split(line, w, ", ")
                     for (i = 1; i <= k; i++) { split(w[i], p, " "); if (p[2] + 0 > longest) longest = p[2] + 0 } }
        END { printf "%8d %10d %12.1f %11.2f %14d", n, d, min, worst, longest }' "$dir"/*/log
    local on_time=0 acted=0
    for g in $(seq 1 $guests); do
        read -r t a < <(own_keys_on_time "$g" "$guests" "$dir/$g/trace" "$dir/$g/shown")
        on_time=$((on_time + t)) acted=$((acted + a))
    done
    printf " %12s\n" "$on_time/$acted"
}

printf '%8s %10s %12s %11s %14s %12s\n' machines "one way ms" "frames/s" "waited %" "longest ms" "own keys"
for n in 2 3 4; do
    for delay in 0 50 100 150; do run_case "$n" "$delay"; done
done
