#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and starts the game from the packed data set.
set -e
cd "$(dirname "$0")/.."
sh tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
cmake --build build -j2
cd build && exec ./velmora
