# Audio: the format's audio tables (in the shared codec_tables), the real FFT and DCT, the frame
# geometry both sides derive, and the decoder.
codec_tables_add(${CMAKE_CURRENT_LIST_DIR}/audio_tables.cpp)

add_library(codec_fft STATIC ${CMAKE_CURRENT_LIST_DIR}/fft_complex.cpp ${CMAKE_CURRENT_LIST_DIR}/fft_real.cpp)
target_include_directories(codec_fft PUBLIC ${PROJECT_SOURCE_DIR})

add_library(codec_audio_geometry STATIC ${CMAKE_CURRENT_LIST_DIR}/audio_geometry.cpp)
target_link_libraries(codec_audio_geometry PUBLIC codec_tables)

add_library(codec_audio STATIC ${CMAKE_CURRENT_LIST_DIR}/audio_coefficients.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_pcm.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_decoder.cpp)
target_link_libraries(codec_audio PUBLIC codec_audio_geometry codec_fft codec_tables util_batch)
