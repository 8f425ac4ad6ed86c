# The decoder runtime's fuzz target: open a damaged movie through the reader and step through it,
# sound tracks included. Seeded with the video target's movies.
qel_add_fuzzer(fuzz_movie_runtime
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_movie_fuzzer.cpp
  LIBS codec_runtime util_alloc_zivomake
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_video_movie
  RUNS 2000)  # a whole movie opened and played per input: about 140 a second
