# Image decoders over arbitrary bytes.
kuv_add_fuzzer(qim_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/qim_fuzz.cpp LIBS kuv_impl)
kuv_add_fuzzer(tga_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tga_fuzz.cpp LIBS kuv_impl)
kuv_add_fuzzer(bmp_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/bmp_fuzz.cpp LIBS kuv_impl)
kuv_add_fuzzer(image_size_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_size_fuzz.cpp LIBS kuv_impl)
