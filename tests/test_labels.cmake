# Included by CTest after every test list is read. Each test program says which labels its tests
# declare beside them (support/test_labels.h; ORLAVEX_LIST_LABELS), kept in a file beside the
# program until the program changes; every test gets its folder's label and those. A test that
# carries `serial` runs with no other test beside it. (orlavex_test_programs, "target|folder|path"
# entries, comes from the file CMake wrote before this one.) A `long` test starts among the first
# (an estimate of a minute) and may take ten: on two cores beside other tests its minute can grow
# several times.
foreach(entry IN LISTS orlavex_test_programs)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 folder)
  list(GET parts 2 exe)
  if(NOT EXISTS "${exe}" OR NOT DEFINED ${target}_TESTS)
    continue()
  endif()
  set(listing "${exe}.labels")
  if(NOT EXISTS "${listing}" OR NOT "${listing}" IS_NEWER_THAN "${exe}")
    execute_process(COMMAND env "ORLAVEX_LIST_LABELS=${listing}.new" "${exe}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${exe} could not list its tests' labels (${status}):\n${output}")
    endif()
    file(RENAME "${listing}.new" "${listing}")
  endif()
  file(STRINGS "${listing}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^\t]+)\t[^\t]*\t(.+)$")
      string(REPLACE " " ";" "orlavex_labels_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  foreach(t IN LISTS ${target}_TESTS)
    # A parameterised case's CTest name carries its value after "  # ".
    string(REGEX REPLACE "  # .*$" "" name "${t}")
    if(DEFINED "orlavex_labels_${name}")
      set(these "${orlavex_labels_${name}}")
      set_tests_properties("${t}" PROPERTIES LABELS "${folder};${these}")
      list(FIND these serial serial)
      if(NOT serial EQUAL -1)
        set_tests_properties("${t}" PROPERTIES RUN_SERIAL TRUE)
      endif()
      list(FIND these long long)
      if(NOT long EQUAL -1)
        set_tests_properties("${t}" PROPERTIES TIMEOUT 600 COST 60)
      endif()
    endif()
  endforeach()
endforeach()
