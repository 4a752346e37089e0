#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with AddressSanitizer and UBSan and runs the whole test suite.
set -e
cd "$(dirname "$0")/.."
sh tools/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON
cmake --build build-test -j2
cd build-test && ctest --output-on-failure -j2 --timeout 900
