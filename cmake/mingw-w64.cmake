# Cross-compiling the toolkit-free core for 64-bit Windows.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake)

# Executables carry the C++ runtime themselves, so they run without MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
