# graphic.dat over arbitrary bytes: the load and lookups against the platform
# double (the fuzz build has no tests, so its source is built here).
kuv_add_fuzzer(graphic_dat_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphic_dat_fuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp
  LIBS graphics engine)
