# .ani programs over arbitrary bytes: load and 120 frames of the player's pass
# over one object of the platform double.
kuv_add_fuzzer(ani_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ani_fuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp
  LIBS graphics engine)
