# Arbitrary bytes as a snapshot: the dry parse of a save file, and the
# restore itself, against the platform double.
kuv_add_fuzzer(snapshot_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_fuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp
  LIBS gamemain engine)
