# Audio codec benchmark: encode and decode speed against real time and SNR per quality, 44100 Hz
# stereo, both variants.
add_executable(audio_bench audio_bench.cpp)
target_link_libraries(audio_bench PRIVATE encoder_audio codec_audio util_alloc_qelutil)
