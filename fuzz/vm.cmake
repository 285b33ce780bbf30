# The script loader and a bounded run of the VM over arbitrary bytes, against
# the platform double (the fuzz build has no tests, so its source is built here).
kuv_add_fuzzer(vm_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_fuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp
  LIBS gamemain engine)

