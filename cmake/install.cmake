# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install BUILD --prefix PREFIX: the three programs in PREFIX/bin (and
# velmora-coordinator in PREFIX/sbin), the
# packed data set in PREFIX/share/velmora (the game finds it from its own
# folder), the desktop entry and the software-centre listing under the game's
# id, the icon in the sizes desktops look for, a man page for each program and
# the credits.

# The icons are drawn by the data set generator from the window icon's art.
if(TARGET velmora-datagen)
  set(DESKTOP_ICONS ${PROJECT_BINARY_DIR}/icons)
  add_custom_command(OUTPUT ${DESKTOP_ICONS}/.generated
    COMMAND velmora-datagen --icons ${DESKTOP_ICONS}
    COMMAND ${CMAKE_COMMAND} -E touch ${DESKTOP_ICONS}/.generated
    DEPENDS velmora-datagen
    COMMENT "Drawing the desktop icons")
  add_custom_target(desktop_icons ALL DEPENDS ${DESKTOP_ICONS}/.generated)
  install(DIRECTORY ${DESKTOP_ICONS}/hicolor DESTINATION share/icons)
endif()

# (a build that leaves the window or the archive tool out installs the rest)
foreach(program velmora velmora-headless velmora-archive)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${VELMORA_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/data.dat DESTINATION share/velmora)
# The id names the desktop entry and the listing alike: software centres pair
# them by it.
set(VELMORA_APP_ID org.velmora.Velmora)
install(FILES docs/${VELMORA_APP_ID}.desktop DESTINATION share/applications)
install(FILES docs/${VELMORA_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES docs/man/velmora.6 docs/man/velmora-headless.6 DESTINATION share/man/man6)
install(FILES docs/man/velmora-archive.1 DESTINATION share/man/man1)
# The credits of the libraries and fonts, which --version names: beside the
# programs in the build folder, and where documentation lives once installed.
configure_file(CREDITS ${PROJECT_BINARY_DIR}/CREDITS COPYONLY)
install(FILES CREDITS DESTINATION share/doc/velmora)
# The coordinator is a server, not a game: it goes with the system's daemons.
if(TARGET velmora-coordinator)
  install(TARGETS velmora-coordinator RUNTIME DESTINATION sbin)
  install(FILES docs/man/velmora-coordinator.8 DESTINATION share/man/man8)
endif()
