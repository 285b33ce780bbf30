# The BGM and SE snapshot blocks over arbitrary bytes, against the platform
# double's sound channels.
kuv_add_fuzzer(sound_blocks_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_blocks_fuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp
  LIBS gamemain message engine)
