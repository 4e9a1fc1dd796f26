# ctest script: builds the Debian package with CPack into OUT and checks its
# control data and contents; lintian, where installed, must find no error.
#   -D CPACK_COMMAND= -D CONFIG= -D OUT= -D APP_ID= -D DPKG_DEB= -D LINTIAN=

cmake_minimum_required(VERSION 3.25)

function(run result)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}\n${out}${err}")
  endif()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

if(NOT DPKG_DEB)
  message(FATAL_ERROR "dpkg-deb not found")
endif()

file(REMOVE_RECURSE ${OUT})
run(ignored ${CPACK_COMMAND} --config ${CONFIG} -B ${OUT})
file(GLOB debs ${OUT}/taldrin_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one taldrin_*.deb in ${OUT}, found: ${debs}")
endif()

run(info ${DPKG_DEB} -I ${debs})
message(STATUS "${info}")
run(depends ${DPKG_DEB} -f ${debs} Depends)
# Linked libraries (found by dpkg-shlibdeps; Debian 13 names some with a
# "t64" suffix) and what is loaded at run time.
foreach(package libqt6widgets6 libqt6gui6 libqt6core6 libstdc\\+\\+6 libc6
                qt6-translations-l10n fonts-liberation libxcb-cursor0)
  if(NOT depends MATCHES "(^|, )${package}(t64)?( |,|$)")
    message(FATAL_ERROR "the package does not depend on ${package}: ${depends}")
  endif()
endforeach()
# Qt's Wayland platform, for a Wayland session without an X server.
run(recommends ${DPKG_DEB} -f ${debs} Recommends)
if(NOT recommends MATCHES "(^|, )qt6-wayland( |,|\n|$)")
  message(FATAL_ERROR "the package does not recommend qt6-wayland: ${recommends}")
endif()
# Nothing ties the package to one Qt release: no Qt ABI package (Debian adds
# one for programs that use Qt's private symbols) and no exact version.
if(depends MATCHES "qt6-base(-private)?-abi|\\(= ")
  message(FATAL_ERROR "the package is tied to one Qt release: ${depends}")
endif()

run(contents ${DPKG_DEB} -c ${debs})
message(STATUS "${contents}")
foreach(path ./usr/bin/taldrin
             ./usr/share/applications/${APP_ID}.desktop
             ./usr/share/metainfo/${APP_ID}.metainfo.xml
             ./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
             ./usr/share/icons/hicolor/48x48/apps/${APP_ID}.png
             ./usr/share/man/man1/taldrin.1.gz
             ./usr/share/doc/taldrin/copyright
             ./usr/share/doc/taldrin/changelog.gz)
  string(REPLACE "+" "\\+" pattern "${path}")
  if(NOT contents MATCHES " ${pattern}\n")
    message(FATAL_ERROR "the package lacks ${path}")
  endif()
endforeach()
if(contents MATCHES " \\./usr/(lib|include)/|gtest|benchmark")
  message(FATAL_ERROR "the package carries files that are not the program's")
endif()

if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${debs}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "lintian:\n${out}${err}")
  if(out MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "lintian finds errors")
  endif()
endif()
