# Movies over arbitrary bytes through the player's file-window source.
kuv_add_fuzzer(movie_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_fuzz.cpp LIBS kuv_impl)
