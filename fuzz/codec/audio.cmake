# DecodeAudioBlock over arbitrary packets, seeded with frames of the encoder (one per corpus file,
# its first byte the track selector the target reads).
qel_add_fuzzer(audio_block_fuzzer
  SOURCES audio_block_fuzzer.cpp
  LIBS codec_audio util_alloc_qelutil)
