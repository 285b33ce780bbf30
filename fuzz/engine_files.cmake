# The script data-file tokenizer, the engine's INI reader and the readers of
# the tips table and the favourite list over arbitrary bytes.
kuv_add_fuzzer(data_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_file_fuzz.cpp LIBS engine)
kuv_add_fuzzer(ini_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_reader_fuzz.cpp LIBS engine)
kuv_add_fuzzer(tips_table_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tips_table_fuzz.cpp LIBS engine)
kuv_add_fuzzer(favorite_list_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/favorite_list_fuzz.cpp LIBS engine)
