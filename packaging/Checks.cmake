# Checks of what an installation gives the desktop, run by ctest.

find_package(Python3 COMPONENTS Interpreter)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
find_program(DPKG_DEB dpkg-deb)
find_program(LINTIAN lintian)
find_program(XVFB Xvfb)
find_program(XPROP xprop)

set(check_dir ${CMAKE_CURRENT_BINARY_DIR}/checks)

# Installs into a scratch folder and checks the files there: the launcher
# and the AppStream metadata validated, the icon at every size.
add_test(NAME install_tree
  COMMAND ${CMAKE_COMMAND}
    -D BUILD_DIR=${PROJECT_BINARY_DIR}
    -D ROOT=${check_dir}/install
    -D APP_ID=${TALDRIN_APP_ID}
    -D DESKTOP_FILE_VALIDATE=${DESKTOP_FILE_VALIDATE}
    -D APPSTREAMCLI=${APPSTREAMCLI}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckInstall.cmake)
set_tests_properties(install_tree PROPERTIES LABELS install)

# The theme icons in resources/ are what the generator draws.
if(Python3_Interpreter_FOUND)
  add_test(NAME theme_icons_as_drawn
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/draw_theme_icons.py
            --check ${PROJECT_SOURCE_DIR}/resources/icons)
  set_tests_properties(theme_icons_as_drawn PROPERTIES LABELS generators)
endif()

# Builds the Debian package and looks into it.
add_test(NAME debian_package
  COMMAND ${CMAKE_COMMAND}
    -D CPACK_COMMAND=${CMAKE_CPACK_COMMAND}
    -D CONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
    -D OUT=${check_dir}/package
    -D APP_ID=${TALDRIN_APP_ID}
    -D DPKG_DEB=${DPKG_DEB}
    -D LINTIAN=${LINTIAN}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckDebPackage.cmake)
set_tests_properties(debian_package PROPERTIES TIMEOUT 600 LABELS install)

# The names a task bar reads from the running program's main window.
add_test(NAME window_names_for_task_bar
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_window_names.sh
    $<TARGET_FILE:taldrin> ${PROJECT_SOURCE_DIR}/resources/${TALDRIN_APP_ID}.desktop
    ${XVFB} ${XPROP})
set_tests_properties(window_names_for_task_bar PROPERTIES TIMEOUT 120 LABELS "install;xcb")
