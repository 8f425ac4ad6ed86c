# The RLA reader on damaged files.
qel_add_fuzzer(rla_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rla_fuzz.cpp
  LIBS media_rla util_alloc_qelutil
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/rla_fuzz)
