# Included by CTest after every test list is read. A fresh build has no record of how long each
# test takes, and CTest would start them in the order they were declared: the end-to-end runs,
# which wait on their JACK servers' real time, would then start last and leave the run's end to
# them. These estimates (seconds on a loaded machine) start the long ones first.
function(orlavex_cost list pattern seconds)
  foreach(t IN LISTS ${list})
    if(t MATCHES "${pattern}")
      set_tests_properties("${t}" PROPERTIES COST ${seconds})
    endif()
  endforeach()
endfunction()
orlavex_cost(test_e2e_TESTS "." 30)
orlavex_cost(test_engine_TESTS "^Shards/PartlyBuiltEngine\\." 25)
orlavex_cost(test_engine_TESTS "^RatesAndWorkers/PassThrough\\." 10)
# A minute of audio through the real chain to fill the power meter (about 2 s, 15 s under the
# thread checker).
orlavex_cost(test_engine_TESTS "^Tones/Bs412ChainMeter\\." 5)
# Seconds of hot programme through the real chain with the output clippers, read through numpy.
orlavex_cost(test_engine_TESTS "^(OutputClipReal|Programmes/CompositeClipping)\\." 8)
orlavex_cost(test_dsp_TESTS "^Rates/R128Rates\\." 10)
# Ten seconds of a codec stream format, encoded and reconstructed beside it (about 1.5 s, 10 s
# under the address checker, 30 s under the thread checker).
orlavex_cost(test_codec_TESTS "^ReconstructionTest\\." 8)
# Thirty seconds of stationary noise through the encoding loop (about 7 s, 17 s under the thread
# checker).
orlavex_cost(test_codec_TESTS "^AudioSourceRate\\." 8)
orlavex_cost(test_audio_io_TESTS "^(JackFixture|PortAudioFixture|PortAudioRouteFixture)\\." 5)
# The teardown shards build hundreds of partial engines each: on a loaded machine one took longer
# than the engine tests' two minutes, so they get the five minutes of the slowest runs.
foreach(t IN LISTS test_engine_TESTS)
  if(t MATCHES "^Shards/PartlyBuiltEngine\\.")
    set_tests_properties("${t}" PROPERTIES TIMEOUT 300)
  endif()
endforeach()
