# The graphics-input switches over random command lines.
qel_add_fuzzer(media_switches_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/switches_fuzz.cpp
  LIBS util_alloc_qelutil media_switches
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/media_switches_fuzz)
