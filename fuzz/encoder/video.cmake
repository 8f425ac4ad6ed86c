# The video encoder's fuzz target: pictures of any size up to 64x64, any budget, any planes,
# through the plane pipeline and back through the decoder.
qel_add_fuzzer(fuzz_video_encoder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_encoder_fuzzer.cpp
  LIBS encoder_video codec_video util_alloc_qelutil
  RUNS 300)  # a clip encoded per input: under 20 a second
