#!/bin/sh
# Proves the README's test command on a fresh machine: a minimal Debian 12
# root made with debootstrap, a clean clone of the current commit inside it,
# and the command run there as a new user would run it.
#
#   sudo sh tools/fresh-check.sh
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

repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD) || exit 2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/fresh-check
base=$cache/bookworm-minbase.tar

# The second command of the README's "Two commands" block.
test_command=$(awk '/^## Two commands/ {on = 1} on && /^```sh/ {block = 1; next} block && /^```/ {exit}
                    block {sub(/[ \t]*#.*/, ""); if ($0 != "") n++; if (n == 2) {print; exit}}' "$repo/README.md")
if [ -z "$test_command" ]; then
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
  # processes left inside the root (a test's display server) would hold the mounts
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  for m in $mounted; do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null
  done
  if grep -q " $root" /proc/mounts; then
    # never delete through a mount that is still there
    echo "fresh-check: mounts under $root remain; left it in place" >&2
  elif [ "${KEEP:-0}" = 1 ]; then
    echo "fresh-check: root kept at $root"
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

mkdir -p "$root"
tar -C "$root" -xf "$base" || exit 1
# the network as this machine has it: name service and apt's transport settings
cp /etc/resolv.conf "$root/etc/resolv.conf"
for f in /etc/apt/apt.conf.d/*; do
  grep -q '^Acquire::' "$f" 2>/dev/null && cp "$f" "$root/etc/apt/apt.conf.d/"
done

git clone -q --no-local "$repo" "$root/src/velmora" && git -C "$root/src/velmora" checkout -q "$commit" || exit 1

mount_in proc proc /proc
mount_in sysfs sys /sys
mount_in bind /dev /dev
mount_in bind /dev/pts /dev/pts
mount_in tmpfs tmpfs /dev/shm

echo "fresh-check: commit $commit, running: $test_command"
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb LANG=C.UTF-8 \
  sh -c "cd /src/velmora && $test_command" >"$work/run.log" 2>&1 &
# waited for in the background, so a signal cleans up at once rather than
# after the whole test run
wait $!
result=$?
elapsed=$(( $(date +%s) - start ))
tail -n 15 "$work/run.log"
cp "$work/run.log" "$cache/last-run.log"
if [ $result -eq 0 ]; then
  echo "fresh-check: PASSED in ${elapsed} s (log: $cache/last-run.log)"
else
  echo "fresh-check: FAILED with status $result after ${elapsed} s (log: $cache/last-run.log)"
  exit 1
fi
