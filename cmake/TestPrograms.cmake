# What the unit-test programs share, on both systems.

# GoogleTest and the standard headers the test files use most are compiled once per program, not
# once per file. In the default build (RelWithDebInfo) the tests' own files build without
# optimisation or debug information, which halves their compile time: the code under test, in
# the libraries, keeps both, and a failing expectation names its file and line either way. A
# Debug build, to step through a test, keeps the build type's flags.
function(mrvq_test_program target)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <chrono> <filesystem> <functional>
                            <map> <string> <thread> <vector>)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -O0 -g0)
  endif()
endfunction()

# Registers a test program as `count` tests, each running one shard of its tests (GoogleTest's
# sharding) in one process, for builds where starting a process costs more than most tests
# take (Wine's start-up). Further arguments are test properties.
function(mrvq_add_test_shards target count)
  math(EXPR last "${count} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}.shard${shard} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target}.shard${shard} PROPERTIES LABELS unit ENVIRONMENT
                         "GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${shard}" ${ARGN})
  endforeach()
endfunction()
