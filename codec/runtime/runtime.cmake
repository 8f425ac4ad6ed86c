# The decoder's runtime, as libraries the deliverables pick from:
#   codec_service  the service threads (reading and sound);
#   codec_runtime  open and close, the movie reader, frame decoding, timing, statistics and the
#                  sound feed (no sound device: a build without a selected back end plays silent).
# The sound back ends are in codec/sound.
add_library(codec_service STATIC ${CMAKE_CURRENT_LIST_DIR}/service_thread.cpp)
target_include_directories(codec_service PUBLIC ${PROJECT_SOURCE_DIR})
if(NOT WIN32)
  find_package(Threads REQUIRED)
  target_link_libraries(codec_service PUBLIC Threads::Threads)
endif()

add_library(codec_runtime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/movie_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_feed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_timing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dirty_rects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie_stats.cpp)
target_link_libraries(codec_runtime PUBLIC codec_service codec_video codec_audio codec_format
                      util_batch util_text platform)

# codec_track_access: the utility library's operations around the decoder (track choice, seeking,
# one sound track decoded apart). ConvertWholeFrame (track_convert.cpp) needs the frame conversion
# entry of whichever display_movie* the program links (qelutil: display_movie_qelutil).
add_library(codec_track_access STATIC ${CMAKE_CURRENT_LIST_DIR}/track_access.cpp
            ${CMAKE_CURRENT_LIST_DIR}/track_convert.cpp)
target_link_libraries(codec_track_access PUBLIC codec_runtime codec_audio)
