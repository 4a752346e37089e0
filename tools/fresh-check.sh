#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves the README's test command on a fresh machine: a minimal Debian 12
# root made with debootstrap, a clean clone of the current commit inside it,
# and the command run there as a new user would run it.
#
#   sudo sh tools/fresh-check.sh
#   sudo sh tools/fresh-check.sh --package
#
# With --package it proves the Debian package instead: an ordinary user builds
# it in the root (tests included; DEB_BUILD_OPTIONS is passed on), then a
# second bare root installs it with apt-get, where another ordinary user runs
# velmora --version and velmora-headless from PATH in an empty folder, and the
# package is purged again, leaving nothing behind but that user's saves.
#
# The bare root is made once and kept as a tarball in the cache folder
# (${XDG_CACHE_HOME:-~/.cache}/velmora/fresh-check), so later runs skip the
# download; delete it to start over. MIRROR=URL picks the Debian mirror
# (default: the first one this machine's apt uses). KEEP=1 keeps the root.
set -u

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-check: needs root (debootstrap, chroot and mounts): run it with sudo" >&2
  exit 2
fi

mode=tests
case "${1:-}" in
  "") ;;
  --package) mode=package ;;
  *) echo "usage: sh tools/fresh-check.sh [--package]" >&2; exit 2 ;;
esac

repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD) || exit 2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/fresh-check
base=$cache/bookworm-minbase.tar

# The second command of the README's "Two commands" block.
test_command=$(awk '/^## Two commands/ {on = 1} on && /^```sh/ {block = 1; next} block && /^```/ {exit}
                    block {sub(/[ \t]*#.*/, ""); if ($0 != "") n++; if (n == 2) {print; exit}}' "$repo/README.md")
if [ "$mode" = tests ] && [ -z "$test_command" ]; then
  echo "fresh-check: no test command found in README.md" >&2
  exit 2
fi

host_mirror() {
  # deb822 sources first, then the one-line format
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && awk '/^URIs:/ {print $2; exit}' "$f"
  done | head -n 1
  grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | awk '{print $2; exit}'
}
mirror=${MIRROR:-$(host_mirror | head -n 1)}

work=$(mktemp -d "${TMPDIR:-/var/tmp}/velmora-fresh.XXXXXX") || exit 2
root=$work/root
mounted=""

cleanup() {
  status=$?
  # processes left inside a root (a test's display server) would hold the mounts
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/root" 2>/dev/null)" in
      "$work"/*) kill -9 "${p#/proc/}" 2>/dev/null ;;
    esac
  done
  for m in $mounted; do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null
  done
  if grep -q " $work/" /proc/mounts; then
    # never delete through a mount that is still there
    echo "fresh-check: mounts under $work remain; left it in place" >&2
  elif [ "${KEEP:-0}" = 1 ]; then
    echo "fresh-check: roots kept in $work"
  else
    rm -rf "$work"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mount_in() {  # type-or-bind source target
  mkdir -p "$root$3"
  if [ "$1" = bind ]; then mount --bind "$2" "$root$3"; else mount -t "$1" "$2" "$root$3"; fi || exit 1
  mounted="$root$3 $mounted"   # unmounted in reverse order
  # nothing mounted inside the root may reach back into this machine's tree
  mount --make-private "$root$3" || exit 1
}

start=$(date +%s)
if [ ! -f "$base" ]; then
  if ! command -v debootstrap >/dev/null; then
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap || exit 1
  fi
  if [ -z "$mirror" ]; then
    echo "fresh-check: no Debian mirror found in this machine's apt sources: set MIRROR" >&2
    exit 2
  fi
  echo "fresh-check: making a minimal Debian 12 root from $mirror (once; kept in $cache)"
  mkdir -p "$cache" "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    echo "fresh-check: debootstrap failed" >&2
    exit 1
  }
  tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base" || exit 1
  rm -rf "$work/base"
fi

# A bare root from the tarball at $root, with this machine's network and the
# kernel's file systems mounted.
make_root() {
  mkdir -p "$root"
  tar -C "$root" -xf "$base" || exit 1
  # the root a mount of its own, as / is on any machine (ip netns exec, which
  # the network tests use, marks / as a slave mount and fails on a plain folder)
  mount --bind "$root" "$root" || exit 1
  mounted="$root $mounted"
  mount --make-private "$root" || exit 1
  # the network as this machine has it: name service and apt's transport settings
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  for f in /etc/apt/apt.conf.d/*; do
    grep -q '^Acquire::' "$f" 2>/dev/null && cp "$f" "$root/etc/apt/apt.conf.d/"
  done
  # and the certificate authorities it trusts beyond Debian's (a network that
  # inspects TLS): ca-certificates takes them in when the set-up installs it
  if ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  fi
  mount_in proc proc /proc
  mount_in sysfs sys /sys
  mount_in bind /dev /dev
  mount_in bind /dev/pts /dev/pts
  mount_in tmpfs tmpfs /dev/shm
}

# Runs a script in $root as root, with a clean environment; the output goes
# to the run's log.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}" sh -c "$1" >>"$work/run.log" 2>&1 &
  # waited for in the background, so a signal cleans up at once rather than
  # after the whole test run
  wait $!
}

# The package built by an ordinary user, as a build daemon would: its tests
# meet no root rights.
build_script='set -e
apt-get update -q
apt-get build-dep -y -q --no-install-recommends ./velmora
useradd -m builder
chown -R builder: /src
cd /src/velmora
runuser -u builder -- env -i HOME=/home/builder PATH=/usr/bin:/bin LANG=C.UTF-8 \
  DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS" dpkg-buildpackage -us -uc -j2
sha256sum /src/*.deb'

# Installed into a bare root, played by an ordinary user from an empty
# folder, purged: what it listed is gone, and nothing named velmora remains
# but the player's saves.
install_script='set -e
apt-get update -q
cd /tmp/packages && apt-get install -y -q ./velmora_*.deb && cd /
useradd -m player
printf "250 DOWN\n252 DOWN\n254 Z\n350 DOWN\n352 DOWN\n354 Z\n" >/tmp/records-reset.keys
runuser -u player -- env -i HOME=/home/player PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
  LANG=C.UTF-8 sh -c "set -e
    echo \"velmora is \$(command -v velmora), velmora-headless is \$(command -v velmora-headless)\"
    velmora --version
    mkdir \$HOME/empty && cd \$HOME/empty
    velmora-headless --keys /tmp/records-reset.keys --frames 400 --trace /tmp/player.trace
    test -z \"\$(ls -A)\" || { echo the empty folder was written to; exit 1; }"
grep "^{\"frame\":300," /tmp/player.trace | grep -q "\"missing_assets\":0[,}]" || { echo "assets missing at frame 300"; exit 1; }
saves=/home/player/.local/share/velmora
test "$(stat -c %s $saves/save.dat)" = 64 || { echo "no save.dat of 64 bytes in $saves"; exit 1; }
echo "the installed data set was found; $saves holds: $(ls $saves)"
dpkg -L velmora >/tmp/velmora.files
apt-get purge -y -q velmora
while read -r f; do
  if [ -f "$f" ] || [ -L "$f" ]; then echo "left behind: $f"; exit 1; fi
done </tmp/velmora.files
left=$(find / -xdev -path /proc -prune -o -path "$saves" -prune -o -path /tmp -prune -o -name "*velmora*" -print)
test -z "$left" || { echo "left behind: $left"; exit 1; }
test -f $saves/save.dat || { echo "the player'"'"'s save.dat went with the package"; exit 1; }
echo "purged: nothing named velmora left but $saves"'

git clone -q --no-local "$repo" "$work/root/src/velmora" && git -C "$work/root/src/velmora" checkout -q "$commit" || exit 1
make_root
: >"$work/run.log"
if [ "$mode" = tests ]; then
  echo "fresh-check: commit $commit, running: $test_command"
  in_root "cd /src/velmora && $test_command"
  result=$?
else
  echo "fresh-check: commit $commit, building the package (DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-})"
  in_root "cd /src && $build_script"
  result=$?
  if [ $result -eq 0 ]; then
    mkdir -p "$cache/last-package"
    rm -f "$cache/last-package/"*
    cp "$root"/src/*.deb "$cache/last-package/" || exit 1
    echo "fresh-check: installing it into a second bare root and playing it there"
    root=$work/player-root
    make_root
    mkdir -p "$root/tmp/packages"
    cp "$cache/last-package/"velmora_*.deb "$root/tmp/packages/" || exit 1
    in_root "$install_script"
    result=$?
  fi
fi
elapsed=$(( $(date +%s) - start ))
tail -n 15 "$work/run.log"
cp "$work/run.log" "$cache/last-run.log"
if [ $result -eq 0 ]; then
  echo "fresh-check: PASSED in ${elapsed} s (log: $cache/last-run.log)"
else
  echo "fresh-check: FAILED with status $result after ${elapsed} s (log: $cache/last-run.log)"
  exit 1
fi
