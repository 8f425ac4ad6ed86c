# The perceptual audio encoder. It shares the FFT, the tables and the frame geometry with the
# decoder, but not the decoder itself.
add_library(encoder_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audio_encoder.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_masking.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_band_search.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_pack.cpp)
target_include_directories(encoder_audio PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(encoder_audio PUBLIC codec_audio_geometry codec_fft codec_tables util_batch)
