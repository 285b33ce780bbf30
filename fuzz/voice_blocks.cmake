# The auto-pan and background-voice snapshot blocks and a voice set file over
# arbitrary bytes, against the platform double's sound channels.
kuv_add_fuzzer(voice_blocks_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_blocks_fuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp
  LIBS gamemain message engine)
