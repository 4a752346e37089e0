# SPDX-License-Identifier: GPL-3.0-or-later
# The page's data set, in two parts: data.dat, packed from the data set
# without its sounds, is all the game needs to start; the sound effects and
# the pieces of music follow it as files of their own (beside the page, at
# their paths in the data set), listed in late-files.txt in the order the
# page downloads them: the effects, then the music by number, so the Title's
# music 0 comes first. Ogg files are compressed already: an archive would
# only make the page wait for all of them before it could use one.
#
#   cmake -DDATA=FOLDER -DPAGE=FOLDER -DSTAGE=FOLDER -DPACKER=velmora-archive -P page_data.cmake
foreach(v DATA PAGE STAGE PACKER)
  if(NOT ${v})
    message(FATAL_ERROR "page_data.cmake: ${v} is not set")
  endif()
endforeach()
if(NOT EXISTS ${PACKER})
  message(FATAL_ERROR "The page's data.dat is packed by the native build's archive tool, ${PACKER}: "
    "build the native build's data_archive target first")
endif()
set(LATE_FOLDERS se bgm)

file(REMOVE_RECURSE ${STAGE} ${PAGE}/data)
file(COPY ${DATA}/ DESTINATION ${STAGE} PATTERN ".*" EXCLUDE)
foreach(folder ${LATE_FOLDERS})
  file(REMOVE_RECURSE ${STAGE}/${folder})
endforeach()
execute_process(COMMAND ${PACKER} pack ${STAGE} ${PAGE}/data.dat --no-times RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "Packing the page's data.dat failed")
endif()
file(REMOVE_RECURSE ${STAGE})

set(list "# The files the page downloads after it has started the game, in this order\n")
foreach(folder ${LATE_FOLDERS})
  file(GLOB files RELATIVE ${DATA}/${folder} ${DATA}/${folder}/*.ogg)
  # music 0, 1, ... 10 by their numbers; the rest by name
  list(SORT files COMPARE NATURAL)
  foreach(f ${files})
    file(COPY ${DATA}/${folder}/${f} DESTINATION ${PAGE}/data/${folder})
    file(SIZE ${DATA}/${folder}/${f} size)
    string(APPEND list "data/${folder}/${f} ${size}\n")
  endforeach()
endforeach()
file(WRITE ${PAGE}/late-files.txt "${list}")
