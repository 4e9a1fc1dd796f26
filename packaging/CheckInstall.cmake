# ctest script: installs the build into ROOT/usr and checks what a desktop
# finds there: the program, the launcher, the icon at every theme size and
# the AppStream metadata, all valid and naming each other.
#   -D BUILD_DIR= -D ROOT= -D APP_ID= -D DESKTOP_FILE_VALIDATE= -D APPSTREAMCLI=

cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "${ARGN}\n${out}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}")
  endif()
endfunction()

foreach(tool DESKTOP_FILE_VALIDATE APPSTREAMCLI)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} not found: install the Debian packages desktop-file-utils and appstream")
  endif()
endforeach()

file(REMOVE_RECURSE ${ROOT})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${ROOT}/usr)

set(share ${ROOT}/usr/share)
set(expected
  ${ROOT}/usr/bin/taldrin
  ${share}/applications/${APP_ID}.desktop
  ${share}/metainfo/${APP_ID}.metainfo.xml
  ${share}/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected ${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(file ${expected})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The launcher starts the program without a file argument (it takes none),
# names the theme icon, and tells task bars the program's window class.
file(READ ${share}/applications/${APP_ID}.desktop entry)
foreach(line "Exec=taldrin" "Icon=${APP_ID}" "Name=Пересмотр" "Name[ru]=Пересмотр"
             "Name[en]=Taldrin" "StartupWMClass=Taldrin" "Terminal=false")
  string(FIND "\n${entry}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the launcher lacks the line ${line}")
  endif()
endforeach()

run(${DESKTOP_FILE_VALIDATE} ${share}/applications/${APP_ID}.desktop)
run(${APPSTREAMCLI} validate --no-net ${share}/metainfo/${APP_ID}.metainfo.xml)
# The metadata as software centres read it from an installed tree.
run(${APPSTREAMCLI} validate-tree --no-net ${ROOT})
