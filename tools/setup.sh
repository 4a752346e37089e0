#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the build and the tests need on a Debian 12 machine.
set -e
here=$(dirname "$0")
packages=$(grep -v '^#' "$here/packages.txt" | tr '\n' ' ')
# the data set's fonts, each file's package from the generator's font table
packages="$packages $(grep '^/' "$here/datagen/fonts.txt" | cut -d' ' -f2 | sort -u | tr '\n' ' ')"
missing=""
for p in $packages; do
  # node and npm installed otherwise than from Debian (npm then comes with node) serve as they are
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# The browser tests' driver (puppeteer-core) from npm, exactly as its lock
# file pins it; installed again only when the lock changes.
browser_tests="$here/../tests/browser"
need_browser_driver=""
if ! cmp -s "$browser_tests/package-lock.json" "$browser_tests/node_modules/.velmora-lock" 2>/dev/null; then
  need_browser_driver=1
fi
install_browser_driver() {
  [ -n "$need_browser_driver" ] || return 0
  npm ci --prefix "$browser_tests" --no-audit --no-fund --ignore-scripts
  cp "$browser_tests/package-lock.json" "$browser_tests/node_modules/.velmora-lock"
}
if [ -z "$missing" ]; then
  install_browser_driver
  exit 0
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
# The tests start their own Redis and coturn where they need them: the
# services these packages start on install stay off (only those installed now).
for service in redis-server coturn; do
  case " $missing " in
    *" $service "*)
      if [ -d /run/systemd/system ]; then $sudo systemctl disable --now "$service" || true; fi ;;
  esac
done
install_browser_driver
