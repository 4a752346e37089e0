#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with AddressSanitizer and UBSan and runs the whole test suite.
set -e
cd "$(dirname "$0")/.."
sh tools/setup.sh
# Debian's emscripten finds its JavaScript parser (acorn) among Debian's node modules
export NODE_PATH=/usr/share/nodejs
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
  -DVELMORA_SAME_RUNNER="'$PWD/build-same/velmora-headless'" \
  -DVELMORA_SAME_RUNNERS="windows=sh '$PWD/tools/windows/wine.sh' '$PWD/build-win/wine-prefix' '$PWD/build-win/velmora-headless.exe';web=node --no-experimental-fetch '$PWD/build-web/velmora-headless.js'" \
  -DVELMORA_WINDOWS_BUILD="$PWD/build-win" -DVELMORA_WEB_PAGE="$PWD/build-web/web"
cmake --build build-test -j2
# The same game built as other systems build it (the stb decoders, no online
# play, no window), reusing the data set: the tests of tests/same_game hold its
# runner against build-test's.
cmake -S . -B build-same -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_DECODERS=stb -DVELMORA_ONLINE=OFF \
  -DVELMORA_SDL_WINDOW=OFF -DVELMORA_TESTS=OFF -DVELMORA_DATA_FROM="$PWD/build-test"
cmake --build build-same -j2 --target velmora-headless
# The browser build (WebAssembly): its runner under node for tests/same_game,
# and the page (build-web/web) for the browser test.
cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVELMORA_DECODERS=stb -DVELMORA_ONLINE=OFF -DVELMORA_SDL_WINDOW=OFF \
  -DVELMORA_TESTS=OFF -DVELMORA_DATA_FROM="$PWD/build-test"
cmake --build build-web -j2 --target velmora-headless web_page
# The game for Windows, cross-built with MinGW-w64 on the same data set; its
# runner is held against build-test's under wine (a fresh wine prefix each run).
cmake -S . -B build-win -G Ninja -C cmake/windows-settings.cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake \
  -DVELMORA_DATA_FROM="$PWD/build-test"
cmake --build build-win -j2
rm -rf build-win/wine-prefix build-win/wine-prefix.lock
# the Windows build's own suites under wine, then everything else
(cd build-win && ctest --output-on-failure -j2 --timeout 900)
cd build-test && ctest --output-on-failure -j2 --timeout 900
