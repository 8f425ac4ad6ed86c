# The list reader over random list files and names.
qel_add_fuzzer(media_lists_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_fuzz.cpp
  LIBS util_alloc_qelutil media_lists
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/media_lists_fuzz)
