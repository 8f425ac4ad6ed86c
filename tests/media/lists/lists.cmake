# List files and numbered sequences.
qel_add_gtest(media_lists_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_reader_test.cpp
  LIBS util_alloc_qelutil media_lists
  GROUPS "List*")
