# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs: velmora.exe on the Win32 back-end and
# velmora-headless.exe, each with the icon, a version and a manifest (per
# monitor DPI aware, UTF-8 code page, long paths).
if(NOT VELMORA_DATA_FROM)
  message(FATAL_ERROR "A Windows build takes its data set and icons from a native build: set VELMORA_DATA_FROM")
endif()
set(VELMORA_ICON_FILE ${PROJECT_BINARY_DIR}/velmora.ico)
set(VELMORA_ICON_PICTURES "")
set(VELMORA_ICON_FILES "")
foreach(size 16 24 32 48 64 256)
  set(picture ${VELMORA_DATA_FROM_DIR}/icons/hicolor/${size}x${size}/apps/velmora.png)
  list(APPEND VELMORA_ICON_PICTURES ${size}:${picture})
  list(APPEND VELMORA_ICON_FILES ${picture})
endforeach()
add_custom_command(OUTPUT ${VELMORA_ICON_FILE}
  COMMAND sh ${PROJECT_SOURCE_DIR}/tools/windows/make_ico.sh ${VELMORA_ICON_FILE} ${VELMORA_ICON_PICTURES}
  DEPENDS ${VELMORA_ICON_FILES} ${PROJECT_SOURCE_DIR}/tools/windows/make_ico.sh
  COMMENT "Packing the program icon")
add_custom_target(program_icon DEPENDS ${VELMORA_ICON_FILE})

set(VELMORA_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," VELMORA_VERSION_COMMAS ${VELMORA_VERSION_QUAD})
set(VELMORA_MANIFEST_FILE ${PROJECT_BINARY_DIR}/velmora.manifest)
configure_file(platform/win32/velmora.manifest ${VELMORA_MANIFEST_FILE} @ONLY)

function(velmora_windows_resources target description)
  set(VELMORA_PROGRAM ${target})
  set(VELMORA_PROGRAM_DESCRIPTION ${description})
  configure_file(${PROJECT_SOURCE_DIR}/platform/win32/program.rc.in ${PROJECT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/${target}.rc)
  set_source_files_properties(${PROJECT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${VELMORA_ICON_FILE};${VELMORA_MANIFEST_FILE}")
  add_dependencies(${target} program_icon)
endfunction()

# Tests built here run under wine, in a prefix of the build folder's own.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${PROJECT_SOURCE_DIR}/tools/windows/wine.sh ${PROJECT_BINARY_DIR}/wine-prefix)
endif()

# keys and pads, a library of their own so tests/win32 holds them to tables
add_library(velmora_win32_input STATIC platform/win32/gamepad_xinput.cpp platform/win32/keys_win32.cpp)
velmora_target(velmora_win32_input)
target_link_libraries(velmora_win32_input PUBLIC velmora_core xinput9_1_0 user32)
file(GLOB VELMORA_WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp)
list(REMOVE_ITEM VELMORA_WIN32_SOURCES ${PROJECT_SOURCE_DIR}/platform/win32/gamepad_xinput.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/keys_win32.cpp)
add_executable(velmora WIN32 ${VELMORA_WIN32_SOURCES} tools/headless/key_script.cpp)
velmora_target(velmora)
target_link_libraries(velmora PRIVATE velmora_core velmora_win32_input winmm gdi32 user32 shell32)
velmora_windows_resources(velmora "Velmora")
velmora_windows_resources(velmora-headless "Velmora off-screen runner")

# The zip and the installer, each with the source of the commit built.
find_program(VELMORA_MAKENSIS makensis DOC "NSIS's makensis, for the Windows installer")
find_program(VELMORA_GIT git)
if(VELMORA_MAKENSIS AND VELMORA_GIT)
  set(VELMORA_ZIP ${PROJECT_BINARY_DIR}/velmora-${PROJECT_VERSION}-windows.zip)
  set(VELMORA_SETUP ${PROJECT_BINARY_DIR}/velmora-${PROJECT_VERSION}-setup.exe)
  add_custom_command(OUTPUT ${VELMORA_ZIP} ${VELMORA_SETUP}
    COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
      -DVERSION=${PROJECT_VERSION} -DZIP=${VELMORA_ZIP} -DSETUP=${VELMORA_SETUP} -DMAKENSIS=${VELMORA_MAKENSIS}
      -P ${PROJECT_SOURCE_DIR}/cmake/windows_package.cmake
    DEPENDS velmora velmora-headless data_archive ${VELMORA_ICON_FILE} ${PROJECT_SOURCE_DIR}/cmake/windows_package.cmake
      ${PROJECT_SOURCE_DIR}/platform/win32/installer.nsi ${PROJECT_SOURCE_DIR}/platform/win32/README.txt
      ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/data.dat
    COMMENT "Packing the Windows zip and installer")
  add_custom_target(windows_packages ALL DEPENDS ${VELMORA_ZIP} ${VELMORA_SETUP})
else()
  message(STATUS "No makensis or git: the Windows zip and installer are not made")
endif()
