# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's settings, for cmake -C with cmake/mingw64.cmake as the
# tool chain: the Win32 window and file layer, the stb decoders, no online
# play (no Windows build of ENet can be had on Debian), and the data set of
# the native build named by VELMORA_DATA_FROM.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(VELMORA_DECODERS stb CACHE STRING "")
set(VELMORA_FILE_LAYER windows CACHE STRING "")
set(VELMORA_ONLINE OFF CACHE BOOL "")
set(VELMORA_SDL_WINDOW OFF CACHE BOOL "")
# the test suites that need no fork, built with GoogleTest's sources and run under wine
set(VELMORA_TESTS ON CACHE BOOL "")
set(VELMORA_TEST_FOLDERS "compositor;match_rules;skills;computer;win32" CACHE STRING "")
