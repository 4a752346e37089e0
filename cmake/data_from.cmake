# SPDX-License-Identifier: GPL-3.0-or-later
# A build for another system takes its data set from a native build folder
# (VELMORA_DATA_FROM): the same data.dat and data/ that the native game
# plays, copied beside this build's programs, instead of generating and
# packing its own.
get_filename_component(VELMORA_DATA_FROM_DIR "${VELMORA_DATA_FROM}" ABSOLUTE)
if(VELMORA_DATA_FROM_DIR STREQUAL PROJECT_BINARY_DIR)
  message(FATAL_ERROR "VELMORA_DATA_FROM names this build folder itself")
endif()
set(VELMORA_DATA_STAMP ${VELMORA_DATA_FROM_DIR}/data/.generated)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/data/.generated
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELMORA_DATA_FROM_DIR}/data ${PROJECT_BINARY_DIR}/data
  DEPENDS ${VELMORA_DATA_STAMP}
  COMMENT "Copying the data set from ${VELMORA_DATA_FROM_DIR}")
add_custom_target(data_set ALL DEPENDS ${PROJECT_BINARY_DIR}/data/.generated)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/data.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_DATA_FROM_DIR}/data.dat ${PROJECT_BINARY_DIR}/data.dat
  DEPENDS ${VELMORA_DATA_FROM_DIR}/data.dat
  COMMENT "Copying data.dat from ${VELMORA_DATA_FROM_DIR}")
add_custom_target(data_archive ALL DEPENDS ${PROJECT_BINARY_DIR}/data.dat)
