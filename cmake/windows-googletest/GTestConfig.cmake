# GoogleTest for the Windows build (found through GTest_DIR, which the
# toolchain file sets): compiled with the cross compiler from Debian's sources
# (package googletest) the first time a directory asks for it. Its own build
# names the targets as an installed GoogleTest does (GTest::gtest_main, ...).
set(OSTREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
if(NOT EXISTS ${OSTREL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "no GoogleTest sources in ${OSTREL_GOOGLETEST_SOURCE} (Debian package googletest)")
  return()
endif()

if(NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${OSTREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock gmock_main)
    target_compile_options(${library} PRIVATE -w)  # not our code: its warnings are not ours to fix
  endforeach()
endif()
set(GTest_FOUND TRUE)
