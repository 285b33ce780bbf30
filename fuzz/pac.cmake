# Archive lookup over arbitrary bytes.
kuv_add_fuzzer(pac_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pac_fuzz.cpp LIBS kuv_impl)
