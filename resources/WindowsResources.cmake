# Windows resources of the executable: the icon and the manifest, carried by
# taldrin.rc. Include this file from the directory that defines the
# executable, then call taldrin_add_windows_resources(<target>). Does nothing
# on other systems.
#
# TALDRIN_WINDOWS_RESOURCES holds the resource script (empty off Windows) for
# whoever prefers to add it to the sources by hand; with MSVC the linker must
# then also be told not to embed its own manifest (/MANIFEST:NO).

set(TALDRIN_WINDOWS_RESOURCES "")
if(WIN32)
  set(TALDRIN_WINDOWS_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/taldrin.rc)
  # The script names its icon and manifest relative to its own folder.
  set_property(SOURCE ${TALDRIN_WINDOWS_RESOURCES} APPEND PROPERTY
    INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR})
  set_property(SOURCE ${TALDRIN_WINDOWS_RESOURCES} APPEND PROPERTY
    OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/taldrin.ico
                   ${CMAKE_CURRENT_LIST_DIR}/taldrin.manifest)
endif()

function(taldrin_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  target_sources(${target} PRIVATE ${TALDRIN_WINDOWS_RESOURCES})
  if(MSVC)
    # The manifest comes from the resource script; a second one from the
    # linker would clash with it.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
