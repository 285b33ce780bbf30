# Image decoders, the image dispatch, sprite loading, fonts and the cursor
# over arbitrary bytes.
foreach(t qim tga bmp image_size png jpeg gif image_load org_font cursor)
  kuv_add_fuzzer(${t}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}_fuzz.cpp LIBS kuv_impl)
endforeach()
