# libFuzzer target of the sound input: WAV files, raw PCM and movie sound tracks, delivered in
# every format.
qel_add_fuzzer(sfile_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sfile_fuzz.cpp
  LIBS media_sound util_alloc_qelutil
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/sfile_fuzz)
