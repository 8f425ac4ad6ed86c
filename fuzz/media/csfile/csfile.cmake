# libFuzzer target of the compressed-sound writer: any WAV and any settings, every chunk read back
# by the older format's chunk decoder.
qel_add_fuzzer(csfile_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/csfile_fuzz.cpp
  LIBS media_csfile util_alloc_qelutil
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/csfile_fuzz)
