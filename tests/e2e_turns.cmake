# The end-to-end runs that judge every sample the program plays (the low-latency path at periods
# down to 1.3 ms among them) run alone, so that no other test's threads take the cores they need.
foreach(t IN LISTS test_e2e_TESTS)
  if(t MATCHES "LowLatency(Path|FromFirstSample)\\.|\\.NoiseComesBack")
    set_tests_properties("${t}" PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
