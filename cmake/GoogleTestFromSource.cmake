# GoogleTest built from its sources (Debian's googletest package) with the
# compiler of this build: a cross build finds no GoogleTest for its target.
# It names its targets GTest::gtest, GTest::gtest_main and GTest::gmock itself.
set(GOOGLETEST_SOURCES "/usr/src/googletest" CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${GOOGLETEST_SOURCES}" googletest EXCLUDE_FROM_ALL)
