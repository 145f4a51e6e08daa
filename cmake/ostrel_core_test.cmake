# ostrel_core_test(NAME [LIBRARY...]): the test program NAME.cpp of the folder
# that calls it, one per concept. It links the core with its private headers
# (for the tests of single blocks), the test kit and the libraries named
# after it: the tests of the exported routines and records link the exported
# library as a host does. (Tests that load fresh copies of it must not: the
# linked copy's records would stand in for every loaded copy's.)
include(${PROJECT_SOURCE_DIR}/src/abi/exports.cmake)  # OSTREL_EXPORT_LIST

function(ostrel_core_test name)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE ostrel_core_internals ostrel_test_kit GTest::gtest_main ${CMAKE_DL_LIBS}
    ${ARGN})
  target_compile_definitions(${name} PRIVATE
    OSTREL_LIBRARY_PATH="$<TARGET_FILE:Ostrel_win64>"
    OSTREL_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    OSTREL_EXPORT_LIST="${OSTREL_EXPORT_LIST}")
  add_dependencies(${name} Ostrel_win64)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
