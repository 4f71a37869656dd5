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
  target_compile_options(${target} PRIVATE -O1 -g1)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
endfunction()

# orlavex_test(<folder> [DEPS targets...])
# One GoogleTest executable per folder, from every .cpp below tests/<folder>;
# each test case is its own CTest test, labelled with the folder and bounded in time.
function(orlavex_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE orlavex_${folder} ${ARG_DEPS} orlavex_testsupport
                        GTest::gtest_main GTest::gmock)
  orlavex_test_compile_options(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testrun/${folder}
    PROPERTIES LABELS ${folder} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "ORLAVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}\\;ORLAVEX_BINARY_DIR=${CMAKE_BINARY_DIR}")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testrun/${folder})
endfunction()
