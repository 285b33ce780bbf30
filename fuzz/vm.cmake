# The script loader, its side tables and the lookups into them, and a
# bounded run of the VM over arbitrary bytes, against the platform double.
foreach(t vm side_tables)
  kuv_add_fuzzer(${t}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}_fuzz.cpp LIBS gamemain engine fuzz_fake_kuv)
endforeach()
