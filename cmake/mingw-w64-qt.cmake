# Cross-compiling Qt and the whole program for 64-bit Windows. Qt's DLLs use
# MinGW's C++ runtime DLLs, and so does the program: one runtime in the
# process, shipped beside it.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake)

# Qt's own installed packages come from the Qt built for Windows, whose
# prefix the build script adds to CMAKE_FIND_ROOT_PATH.
