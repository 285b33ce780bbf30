# The script data-file tokenizer and the engine's INI reader over arbitrary
# bytes.
kuv_add_fuzzer(data_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_file_fuzz.cpp LIBS engine)
kuv_add_fuzzer(ini_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_reader_fuzz.cpp LIBS engine)
