# The flic reader on damaged files, and the writer's output read back on random frames.
qel_add_fuzzer(flic_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flic_fuzz.cpp
  LIBS media_flic util_alloc_qelutil
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/flic_fuzz)
