# Included by CTest after every test list is read. Runs of over about ten seconds carry the label
# `long`: the README's test command leaves them out, `bash scripts/test.sh --long` runs them.
# (Seconds in the plain build, one test at a time: the factory programme's runs 36 to 90 (three input levels in one), the
# sound-device losses with their restarts 15 to 28, the 192 kHz multiplex runs 12 to 14, the factory multiplex's tone and programme runs 14 to 25, the
# README's try-it commands 14, the three quits with the low-latency output on 12 per signal, the
# auto EQ's ten seconds of programme 12, the AGC's two runs of 30 s of programme
# each 62, the AGC's two runs of a 20 s step in pink noise 44, Input 2's three microphone-chain runs 24,
# Input 2 on a second ALSA device 5 to 15, the AES67 stream through the program 15 to 25, the stereo image's two runs 14, the bass effects' two runs of 5 s 29, the wideband
# compressor's two runs of a 6 s tone step 42, the bass clipper's two-tone runs 11 to 18, the
# switched-on blocks' two runs of 4 to 6 s each 10 to 15, the meters' 37 s of tone steps 40, the
# switch table's rows (two runs of 6 to 12 s each) 14 to 25, the settings-file runs 55 and 65, the
# measured plans' starts of 20 s each 75 to 200.)
function(orlavex_long list label pattern)
  foreach(t IN LISTS ${list})
    if(t MATCHES "${pattern}")
      set_tests_properties("${t}" PROPERTIES LABELS "${label};long")
    endif()
  endforeach()
endfunction()
orlavex_long(test_e2e_TESTS e2e
             "^(FactoryProgramme|FactorySound|FactoryFm|JackServerLoss|PortAudioServerLoss|ReadmeTryIt)\\.|^FmOutput\\.Composite|^Levels/FactoryFmProgramme\\.|^JackEdition\\.RunsAt192kHz|QuitWithLowLatencyOutput\\.|^BandDynamicsRun\\.(AutoEq|Agc|Wideband)|^NoiseGateRun\\.|^MultibandTones\\.|^SettingsPasses\\.Agc|^MetersRun\\.FollowTheToneStep|^StereoImageRun\\.|^BassEffectsRun\\.|^BassClipper/BassClipperTones\\.|^Blocks/SwitchTable\\.|^SwitchesRun\\.|^CodecStreamLong\\.|^Rows/BlocksSwitchedOn\\.|^SecondInput\\.FeedsTheMicrophoneChain|^SecondInputPortAudio\\.|^Aes67Input\\.TheProgramPlays|^MeasuredPlans\\.")
# The web server's runs under hostile clients (about 25 s: eight seconds of bad clients, a
# thousand malformed requests at the pace of the update route's wait) and with password
# protection (about 25 s: three runs of the program, every page and item read once).
orlavex_long(test_app_TESTS app "^(WebUnderLoad|ProtectedProgram)\\.")
# The codec's long runs are the suites named *Long.
orlavex_long(test_codec_TESTS codec "(^|/)[A-Za-z0-9_]*Long\\.")
# The window's frame pictures, the gallery window and the program's layout runs need the X
# server of the window tests (plain build only).
foreach(t IN LISTS test_window_TESTS)
  if(t MATCHES "^(FramePicture|GalleryWindow|ProgramLayout|WindowLife)\\.")
    set_tests_properties("${t}" PROPERTIES LABELS "window;xvfb")
  endif()
  # Four starts of the program under openbox (about 11 s).
  if(t MATCHES "^WindowLife\\.UnderOpenbox")
    set_tests_properties("${t}" PROPERTIES LABELS "window;xvfb;long")
  endif()
endforeach()
# The classic interface of the real program as an engineer uses it, in the browser (plain build
# only); its page left open for 30 s is a long run.
foreach(t IN LISTS test_app_TESTS)
  if(t MATCHES "^ClassicEngineer\\.")
    if(t MATCHES "AnOpenPageAsksLittle")
      set_tests_properties("${t}" PROPERTIES LABELS "app;browser;long")
    else()
      set_tests_properties("${t}" PROPERTIES LABELS "app;browser")
    endif()
  endif()
endforeach()
# The modern web interface of the JACK edition in the browser (plain build only).
foreach(t IN LISTS test_e2e_TESTS)
  if(t MATCHES "^ModernWeb\\.")
    set_tests_properties("${t}" PROPERTIES LABELS "e2e;browser;long")
  endif()
endforeach()
# The runs in network namespaces of their own (they need root to make them, and skip without).
foreach(t IN LISTS test_audio_io_TESTS)
  if(t MATCHES "^AoipNetns\\.")
    set_tests_properties("${t}" PROPERTIES LABELS "audio_io;netns")
  endif()
endforeach()
foreach(t IN LISTS test_e2e_TESTS)
  if(t MATCHES "^Aes67Input\\.TheProgramPlays|^MeasuredPlans\\.")
    set_tests_properties("${t}" PROPERTIES LABELS "e2e;long;netns")
  elseif(t MATCHES "^Aes67Input\\.")
    set_tests_properties("${t}" PROPERTIES LABELS "e2e;netns")
  endif()
endforeach()
