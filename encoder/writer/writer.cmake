# The movie writer and the encoder's exported calls: tracks and their sound packets, the movie
# file's fixed parts and final move (shared with the sound-track mixer), the colour conversion,
# the look-ahead queue with its rate control, the header rewrites under the file lock, and the
# exports ZivoMake, ZivoMakePutVideo, ZivoMakeFlush, ZivoMakeClose and ZivoMakeSetMaxCPUs.
# qelmalloc comes from the allocator the final program links (util_alloc_zivomake in zivomake).
add_library(encoder_writer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/track_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_packet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bgra_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_rewrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zivomake_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zivomake_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zivomake_api.cpp)
target_include_directories(encoder_writer PUBLIC ${PROJECT_SOURCE_DIR})
# The clock is the platform's; GCD reduction is with the text routines.
target_link_libraries(encoder_writer PUBLIC encoder_video encoder_audio codec_format util_file
                      util_text platform)
