# Included by CTest after the test lists are discovered: the tests that start a private JACK
# server take turns (their fixture also holds a file lock), and CTest keeps its other slots busy
# meanwhile instead of parking them on that lock.
foreach(t IN LISTS test_audio_io_TESTS)
  if(t MATCHES "^(JackFixture|PortAudioFixture|PortAudioRouteFixture)\\.")
    set_tests_properties("${t}" PROPERTIES RESOURCE_LOCK jackd)
  endif()
endforeach()
foreach(t IN LISTS test_window_TESTS)
  if(t MATCHES "^ProgramLayout\\.ResamplerDisplay")
    set_tests_properties("${t}" PROPERTIES RESOURCE_LOCK jackd)
  endif()
endforeach()
