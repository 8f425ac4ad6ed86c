# The Win32 side of the runtime's tests: a driver that plays a movie through waveOut or
# DirectSound without showing it, a maker of movies from a WAV, and the sound checks under Wine
# with the ALSA capture.
add_library(test_runtime_movies STATIC
  ${CMAKE_CURRENT_LIST_DIR}/runtime_fixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/encoder/video/video_fixture.cpp)
target_include_directories(test_runtime_movies PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_runtime_movies PUBLIC encoder_video encoder_audio codec_video codec_audio)

add_executable(make_runtime_movie ${CMAKE_CURRENT_LIST_DIR}/make_runtime_movie.cpp)
target_link_libraries(make_runtime_movie PRIVATE test_runtime_movies util_alloc_qelutil)

add_executable(play_driver ${CMAKE_CURRENT_LIST_DIR}/play_driver.cpp)
target_include_directories(play_driver PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(play_driver PRIVATE codec_sound codec_runtime util_alloc_player user32)

add_test(NAME zivodump.audio
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/zivodump_audio_check.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                 ${CMAKE_CURRENT_BINARY_DIR}/zivodump_audio ${PROJECT_SOURCE_DIR}/tests/harness/wine-run)

add_test(NAME codec_runtime.wine_sound
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine_sound_test.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                 ${CMAKE_CURRENT_BINARY_DIR}/wine_sound)
# Alone: the capture device runs four times as fast, and other tests competing for the processor
# would starve the feed.
set_tests_properties(codec_runtime.wine_sound PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
