# The standard headers most of the program's files include, precompiled once for each folder
# library of ten files or more: parsing them was about half of a typical file's compile time, in
# each of the test command's three builds. (One header for all of them would be refused where a
# library's flags differ from its maker's, as those of the libraries whose packages add -pthread.)
# Files compiled with options of their own (the kernels' floating-point contraction) take none.
set(ORLAVEX_LIBRARY_PCH <cstdint> <cstring> <cstdio> <cstdlib> <cmath> <algorithm> <atomic> <mutex> <string>
    <vector> <xmmintrin.h> <emmintrin.h>)

# A library's files compiled ORLAVEX_UNITY_SIZE at a time, in groups whose files share no name
# one of them keeps to itself (scripts/unity_groups.py says how they are found): most of a
# library file's compile time is what every file of the folder repeats (the program's headers and
# their templates), above all under the sanitizers. 1 compiles each file on its own, as a
# developer's build does by default (a changed file recompiles only itself). Files with options of
# their own (floating-point contraction, constant-evaluation limits) compile on their own.
set(ORLAVEX_UNITY_SIZE 1 CACHE STRING "Library files compiled together (1: each on its own)")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(orlavex_unity_groups target)
  get_target_property(sources ${target} SOURCES)
  set(grouped "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR NOT IS_ABSOLUTE ${source})
      continue()
    endif()
    set(own "")
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                     SKIP_UNITY_BUILD_INCLUSION GENERATED)
      get_source_file_property(value ${source} ${property})
      if(value)
        set(own TRUE)
      endif()
    endforeach()
    if(NOT own)
      list(APPEND grouped ${source})
    endif()
  endforeach()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/unity_groups.py
                          ${ORLAVEX_UNITY_SIZE} ${grouped}
                  OUTPUT_VARIABLE lines COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+)\t(.*)$")
      set_source_files_properties(${CMAKE_MATCH_2} PROPERTIES UNITY_GROUP ${target}_${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Regrouped at every configuration, which the build scripts run each time (not at every edit:
  # that would configure the whole tree again, about six seconds); a changed file whose new name
  # meets another file's stops the build with a redefinition until the next configuration.
endfunction()

# orlavex_library(<folder> [DEPS targets...])
# Builds orlavex_<folder> from every .cpp below the folder (app/main.cpp excepted).
function(orlavex_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/app/main.cpp)
  set(target orlavex_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
    list(LENGTH sources count)
    if(count GREATER_EQUAL 10)
      target_precompile_headers(${target} PRIVATE ${ORLAVEX_LIBRARY_PCH})
    endif()
    if(ORLAVEX_UNITY_SIZE GREATER 1)
      # After the folder's own file, which may give some files options of their own (a deferred
      # call reads its arguments when it runs: the name is written into it now).
      cmake_language(EVAL CODE "cmake_language(DEFER CALL orlavex_unity_groups ${target})")
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# Test code is compiled lightly (the code under test keeps the build type's optimisation) and
# with GoogleTest's header precompiled once per executable: most of a test file's compile time
# went into that header and into optimising the generated test bodies.
function(orlavex_test_compile_options target)
  # -pthread for every test program, as some packages' flags bring it to some: the programs then
  # share one precompiled header (below), which a differing _REENTRANT would make unusable.
  target_compile_options(${target} PRIVATE -O1 -g1 -pthread)
  # Under the sanitizers the test code takes only the optimisations that keep it debuggable (-Og):
  # optimising the instrumented test bodies fully was about a third of their compile time. (-O0
  # took half, but the tests' own loops, their signal generators and references, then ran two to
  # four times slower: a fifth more suite time.)
  if(NOT ORLAVEX_SANITIZE STREQUAL "")
    target_compile_options(${target} PRIVATE -Og)
  endif()
  # The undefined-behaviour checks instrument the program's code; on the test code they cost
  # about a third of the address-checked build and check only the tests' own arithmetic.
  # Nor does the test code check its own stack variables for use after their scope: that check
  # cost a quarter of the test code's compile time (its redzones around every gtest temporary);
  # the code under test keeps it, and the test code's stack arrays keep their redzones.
  if(ORLAVEX_SANITIZE STREQUAL "address")
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined -fno-sanitize-address-use-after-scope)
  endif()
  # One precompiled GoogleTest header for all the test programs (they are compiled alike): the
  # first target to ask (the thread watch, tests/CMakeLists.txt) makes it, the others reuse it.
  get_property(pch_owner GLOBAL PROPERTY ORLAVEX_TEST_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${target} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    set_property(GLOBAL PROPERTY ORLAVEX_TEST_PCH_OWNER ${target})
  endif()
endfunction()

# Test files are compiled in batches of ORLAVEX_TEST_BATCH (each file's body in a namespace of
# its own, see scripts/test_batch.py): most of a test file's compile time is what every test file
# repeats. Files that are not test files (shared rigs, probes) compile on their own. (Batches of 32
# took a fifth less compile time than batches of 8, at about 1 GB per compiler under the address
# checks.)
set(ORLAVEX_TEST_BATCH 32 CACHE STRING "Test files compiled together (1: each on its own)")

# orlavex_test_sources(<target> <out-var> sources...)
# Replaces the test files among the sources with generated batch files.
function(orlavex_test_sources target out)
  set(tests "")
  set(others "")
  foreach(source IN LISTS ARGN)
    if(source MATCHES "_test\\.cpp$")
      list(APPEND tests ${source})
    else()
      list(APPEND others ${source})
    endif()
  endforeach()
  list(SORT tests)
  list(LENGTH tests count)
  if(ORLAVEX_TEST_BATCH LESS_EQUAL 1 OR count LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result ${others})
  math(EXPR last "(${count} - 1) / ${ORLAVEX_TEST_BATCH}")
  foreach(index RANGE ${last})
    math(EXPR first "${index} * ${ORLAVEX_TEST_BATCH}")
    list(SUBLIST tests ${first} ${ORLAVEX_TEST_BATCH} batch)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_${index}.cpp)
    add_custom_command(OUTPUT ${file}
      COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/test_batch.py ${file} ${batch}
      DEPENDS ${CMAKE_SOURCE_DIR}/scripts/test_batch.py ${batch}
      COMMENT "Batching test files of ${target}")
    list(APPEND result ${file})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Which test files the test programs hold: every one ("all"), or those a stage of the test command
# runs tests of, by the labels the files declare (scripts/test_labels.py): "plain" those with a
# test of the plain build's labels, "address" all but those whose every test is the plain build's,
# "thread" of those the files with a test of `threads`. Files other than *_test.cpp (shared rigs,
# probes) stay in each.
set(ORLAVEX_TEST_FILES all CACHE STRING "Test files the test programs hold: all, plain, address or thread")

# orlavex_stage_test_files(<out-var> sources...)
function(orlavex_stage_test_files out)
  if(ORLAVEX_TEST_FILES STREQUAL "all")
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/test_labels.py files
                          ${ORLAVEX_TEST_FILES} ${ARGN}
                  OUTPUT_VARIABLE kept COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" kept "${kept}")
  list(FILTER kept INCLUDE REGEX ".")
  # A program of rigs alone holds no test.
  set(tests ${kept})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  if(NOT tests)
    set(kept "")
  endif()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# orlavex_test_program(<target> <folder>)
# What every test program shares: the label listing CTest reads (tests/test_labels.cmake) and the
# target that builds them all (orlavex_tests, made in tests/CMakeLists.txt).
function(orlavex_test_program target folder)
  set_property(GLOBAL APPEND PROPERTY ORLAVEX_TEST_PROGRAMS "${target}|${folder}|$<TARGET_FILE:${target}>")
  add_dependencies(orlavex_tests ${target})
endfunction()

# orlavex_test(<folder> [DEPS targets...])
# One GoogleTest executable per folder, from every .cpp below tests/<folder> (those of the stage,
# ORLAVEX_TEST_FILES); each test case is its own CTest test, labelled with the folder and the
# labels declared beside it, and bounded in time.
function(orlavex_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  orlavex_stage_test_files(sources ${sources})
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  # The browser's driver (tests/CMakeLists.txt) for the programs with a file that uses it.
  set(browser "")
  foreach(source IN LISTS sources)
    file(STRINGS ${source} uses REGEX "#include \"support/browser_session\\.h\"")
    if(uses)
      set(browser orlavex_browser_support)
      break()
    endif()
  endforeach()
  orlavex_test_sources(${target} sources ${sources})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE orlavex_${folder} ${ARG_DEPS} ${browser} orlavex_testsupport
                        orlavex_thread_watch GTest::gtest_main GTest::gmock)
  orlavex_test_compile_options(${target})
  orlavex_test_program(${target} ${folder})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testrun/${folder}
    PROPERTIES LABELS ${folder} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "ORLAVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}\\;ORLAVEX_BINARY_DIR=${CMAKE_BINARY_DIR}")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testrun/${folder})
endfunction()

# orlavex_audio_path_optimisation(<target>)
# The audio path's libraries are compiled at -O3 in the optimised builds: GCC then vectorises
# the loops with a remainder and the loops whose arrays it must first check for overlap too (at
# -O2 it vectorises only loops that need neither). -fno-math-errno lets it vectorise loops with a
# square root as well (no code here reads errno after a maths call, only after system calls).
# Together they made the low-latency chain's full pass at order 8 some 7 % cheaper. Neither
# changes a result: without -ffast-math each lane does the IEEE operation the scalar loop did
# (division and square root are correctly rounded in both forms), float sums are never
# reordered, no target enables fused multiply-adds, and the maths library calls stay calls (the
# benchmarks' output hashes are the same as at -O2).
# The address-checked build keeps its own light optimisation (-O1, scripts/sanitizer_build.sh):
# there (with the undefined-behaviour checks) the blocks and the chain runs took 246 CPU seconds
# to compile at -O3 and 96 at -O1 (-O2 costs as much as -O3, its jump threading above all; the
# vectoriser alone at -O1 brought 122), while its test run took some 35 CPU seconds (6 %) longer
# (the instrumentation's cost dominates there). The thread-checked build compiles them in a fraction
# of that time and keeps -O3: its chain runs took a tenth longer without it.
function(orlavex_audio_path_optimisation target)
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$" AND NOT ORLAVEX_SANITIZE STREQUAL "address")
    target_compile_options(${target} PRIVATE -O3 -fno-math-errno)
  endif()
endfunction()
