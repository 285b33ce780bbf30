# The message module over arbitrary bytes: the text layout (measure and
# draw into a 256 x 64 sprite of the platform double with a font double),
# the expansion then the save-text wrap, and the backlog block reader.
set(message_fuzz_support ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp
    ${PROJECT_SOURCE_DIR}/tests/program/message/text/fake_font.cpp)
kuv_add_fuzzer(text_layout_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_layout_fuzz.cpp ${message_fuzz_support}
  LIBS message engine)
kuv_add_fuzzer(text_expand_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_expand_fuzz.cpp ${message_fuzz_support}
  LIBS message engine)
kuv_add_fuzzer(history_block_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_block_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp LIBS message engine)
kuv_add_fuzzer(button_block_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/button_block_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp LIBS message engine)
kuv_add_fuzzer(text_block_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_block_fuzz.cpp ${message_fuzz_support}
  LIBS message engine)
kuv_add_fuzzer(select_block_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/select_block_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/fake_kuv.cpp LIBS gamemain message engine)
