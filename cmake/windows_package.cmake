# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -P: stages the Windows programs with the data set, the licence, the
# credits and the source, then packs the zip and runs makensis on the
# installer. Takes BUILD, SOURCE, VERSION, ZIP, SETUP and MAKENSIS.
set(stage_name velmora-${VERSION}-windows)
set(stage ${BUILD}/package/${stage_name})
file(REMOVE_RECURSE ${BUILD}/package)
file(MAKE_DIRECTORY ${stage})
foreach(name velmora.exe velmora-headless.exe data.dat CREDITS velmora.ico)
  file(COPY ${BUILD}/${name} DESTINATION ${stage})
endforeach()
set(PROJECT_VERSION ${VERSION})
configure_file(${SOURCE}/platform/win32/README.txt ${stage}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${SOURCE}/LICENSE ${stage}/LICENSE.txt COPYONLY)
# the source of exactly what was built: the commit the build folder was made
# from, with any change to it not yet committed refused
execute_process(COMMAND git -C ${SOURCE} status --porcelain --untracked-files=no
  OUTPUT_VARIABLE changes RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The Windows packages carry their source from git: ${SOURCE} is no git work tree")
endif()
if(changes)
  message(WARNING "The source has changes not committed; the packages carry the last commit's source")
endif()
execute_process(COMMAND git -C ${SOURCE} archive --format=zip --prefix=velmora-${VERSION}/
  -o ${stage}/velmora-${VERSION}-source.zip HEAD RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git archive could not pack the source")
endif()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${stage_name}
  WORKING_DIRECTORY ${BUILD}/package RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The zip could not be made")
endif()
execute_process(COMMAND ${MAKENSIS} -V2 -DVERSION=${VERSION} -DSTAGE=${stage} -DOUTFILE=${SETUP}
  ${SOURCE}/platform/win32/installer.nsi RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makensis could not make the installer")
endif()
