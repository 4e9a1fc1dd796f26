# The program for Windows as users get it: one folder holding taldrin.exe,
# the Qt and MinGW runtime DLLs it loads, Qt's windows platform plugin and
# its .ico reader, a qt.conf naming them and Qt's own texts in Russian. The build
# lays that folder out in bin/ (the tests run from there too); CPack packs it
#   cpack --config <build>/CPackConfig.cmake -B <folder>
# as taldrin-1.0-win64.zip (portable) and taldrin-1.0-win64-setup.exe (NSIS).

set(runtime ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
find_program(TALDRIN_MINGW_STRIP NAMES x86_64-w64-mingw32-strip REQUIRED)

# MinGW's C++ runtime, found where the compiler finds it.
set(mingw_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "MinGW runtime ${dll} not found")
  endif()
  list(APPEND mingw_dlls ${found})
endforeach()

# Qt's Russian texts from Debian's qt6-translations-l10n: the same Qt
# release, and .qm files are the same on every system.
find_file(TALDRIN_QTBASE_RU qtbase_ru.qm PATHS /usr/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# <file in bin/> <source>: copied without symbols.
set(runtime_files)
function(taldrin_runtime_file name source)
  get_filename_component(folder ${runtime}/${name} DIRECTORY)
  add_custom_command(OUTPUT ${runtime}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${TALDRIN_MINGW_STRIP} --strip-unneeded -o ${runtime}/${name} ${source}
    DEPENDS ${source} VERBATIM)
  set(runtime_files ${runtime_files} ${runtime}/${name} PARENT_SCOPE)
endfunction()

foreach(target Qt6::Core Qt6::Gui Qt6::Widgets)
  get_target_property(dll ${target} IMPORTED_LOCATION_RELEASE)
  get_filename_component(name ${dll} NAME)
  taldrin_runtime_file(${name} ${dll})
endforeach()
foreach(dll IN LISTS mingw_dlls)
  get_filename_component(name ${dll} NAME)
  taldrin_runtime_file(${name} ${dll})
endforeach()
# The program draws with Fusion (built into Qt6Widgets); its icon is an .ico.
foreach(plugin platforms/Qt6::QWindowsIntegrationPlugin imageformats/Qt6::QICOPlugin)
  string(REPLACE "/" ";" parts ${plugin})
  list(GET parts 0 folder)
  list(GET parts 1 target)
  get_target_property(dll ${target} IMPORTED_LOCATION_RELEASE)
  get_filename_component(name ${dll} NAME)
  taldrin_runtime_file(${folder}/${name} ${dll})
endforeach()

# The tests load Qt's test library as well; the packages leave it out.
set(packaged_files ${runtime_files})
if(TALDRIN_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  get_target_property(dll Qt6::Test IMPORTED_LOCATION_RELEASE)
  taldrin_runtime_file(Qt6Test.dll ${dll})
endif()

add_custom_command(OUTPUT ${runtime}/translations/qtbase_ru.qm ${runtime}/qt.conf
  COMMAND ${CMAKE_COMMAND} -E copy ${TALDRIN_QTBASE_RU} ${runtime}/translations/qtbase_ru.qm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/windows/qt.conf ${runtime}/qt.conf
  DEPENDS ${TALDRIN_QTBASE_RU} ${CMAKE_CURRENT_SOURCE_DIR}/windows/qt.conf VERBATIM)
add_custom_target(taldrin_windows_runtime ALL DEPENDS
  ${runtime_files} ${runtime}/translations/qtbase_ru.qm ${runtime}/qt.conf)

# The packages: everything at the top of the install folder.
install(TARGETS taldrin RUNTIME DESTINATION .)
foreach(file IN LISTS packaged_files)
  file(RELATIVE_PATH name ${runtime} ${file})
  get_filename_component(folder ${name} DIRECTORY)
  install(FILES ${file} DESTINATION ./${folder})
endforeach()
install(FILES ${runtime}/qt.conf DESTINATION .)
install(FILES ${runtime}/translations/qtbase_ru.qm DESTINATION translations)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/copyright DESTINATION licenses RENAME Taldrin.txt)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/windows/THIRD-PARTY.txt DESTINATION licenses)
install(FILES /usr/share/doc/libqt6core6/copyright DESTINATION licenses RENAME Qt.txt)
install(FILES /usr/share/doc/fonts-liberation/copyright DESTINATION licenses RENAME Liberation-fonts.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses RENAME GCC-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses RENAME MinGW-w64.txt)

set(CPACK_GENERATOR ZIP NSIS)
# Values reach the NSIS script as written here (backslashes included).
set(CPACK_VERBATIM_VARIABLES ON)
include(${CMAKE_CURRENT_SOURCE_DIR}/PackageDescription.cmake)
set(CPACK_PACKAGE_FILE_NAME taldrin-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Taldrin)
set(CPACK_NSIS_PACKAGE_NAME "Taldrin ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Taldrin ${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Taldrin)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The Start-menu entry "Пересмотр" runs taldrin.exe, which lies at the top
# of the install folder (CPack's own entries would name a bin\ folder). The
# installer writes its uninstall entry, the program itself never touches the
# registry.
set(CPACK_NSIS_CREATE_ICONS_EXTRA
  "  CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\Пересмотр.lnk\" \"$INSTDIR\\taldrin.exe\"")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "  Delete \"$SMPROGRAMS\\$MUI_TEMP\\Пересмотр.lnk\"")
set(CPACK_NSIS_INSTALLED_ICON_NAME taldrin.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/taldrin.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/taldrin.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The installer records its folder under Software\<vendor>\<key>; the
# uninstaller removes that key but not the vendor's, which is removed here
# (the key first, so that the vendor's is empty).
string(CONCAT CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
  "DeleteRegKey SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\"\n"
  "  DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The licence page shows the program's licence and what else is shipped
# under which licence (licenses/ holds the full texts). NSIS reads a text
# file without a byte order mark in the build machine's code page.
set(installer_licence ${CMAKE_CURRENT_BINARY_DIR}/installer-licence.txt)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/windows/LICENCE-PAGE.txt licence_page)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/windows/THIRD-PARTY.txt third_party)
string(ASCII 239 187 191 utf8_bom)
string(REPLACE "\n" "\r\n" licence_page "${utf8_bom}${licence_page}${third_party}")
file(WRITE ${installer_licence} "${licence_page}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/LICENCE-PAGE.txt ${CMAKE_CURRENT_SOURCE_DIR}/windows/THIRD-PARTY.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${installer_licence})
# A 64-bit installer for a 64-bit program, and Unicode for the Russian names.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows/PerGenerator.cmake)
include(CPack)
