# The graphics input's fuzz target: GFileOpen and GFileGet over a file of any bytes under one of
# the portable kinds' extensions. Seeded with a small file of each portable kind.
qel_add_fuzzer(fuzz_gfile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfile_fuzz.cpp
  LIBS media_graphics util_alloc_qelutil
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_gfile
  RUNS 1000)  # an input opened by every kind's probe and its frames delivered: about 80 a second
