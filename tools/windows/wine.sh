#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under wine in the wine prefix PREFIX, which is made
# on first use (wine's first start takes a while): tests make theirs once, in
# their build folder. Usage: wine.sh PREFIX PROGRAM.exe [ARGUMENT]...
set -e
prefix=$1
shift
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64   # Debian's wine64 puts its launcher there
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  # one maker at a time; the others wait for it and find the prefix made
  (
    flock 9
    [ -f "$prefix/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 </dev/null
    [ -x "$(dirname "$wine")/wineserver" ] && "$(dirname "$wine")/wineserver" -w || true
  ) 9>"$prefix.lock"
fi
# a wine server that outlives each program by half a minute: tests start
# programs one after another, and a server's start costs seconds each time
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver || true)
[ -n "$server" ] && "$server" -p30 </dev/null >/dev/null 2>&1 || true
# The services wine starts for a program (devices, the desktop) live on with
# the server and keep what it was given as output open. Output that goes to
# regular files is written there as the program runs (a window test reads its
# log while the game plays); otherwise the program writes to files of this
# script's, handed on when it ends, so a test's pipe is not held.
if [ -f /dev/stdout ] && [ -f /dev/stderr ]; then
  exec "$wine" "$@"
fi
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
"$wine" "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit $status
