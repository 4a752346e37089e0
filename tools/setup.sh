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
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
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
