# Sound sources over arbitrary bytes: wave chunks and voice-stream headers,
# and Ogg through our memory callbacks.
kuv_add_fuzzer(wav_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_fuzz.cpp LIBS kuv_impl)
kuv_add_fuzzer(ogg_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/ogg_fuzz.cpp LIBS kuv_impl)
