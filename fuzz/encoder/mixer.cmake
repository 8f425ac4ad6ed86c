# The sound-track mixer's fuzz target: ZivoMix over damaged movies, with tracks replaced, dropped
# and added. Seeded with small movies the movie writer made.
qel_add_fuzzer(fuzz_mixer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixer_fuzzer.cpp
  LIBS encoder_mixer util_alloc_zivomake
  RUNS 3000)  # about 260 inputs a second
