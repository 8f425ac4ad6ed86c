# Tests of the decoder's runtime (native): service threads and the reader (also under the thread
# sanitizer), open modes, allocation failures, timing with the fake sound device, the changed
# rectangles and the back ends' arithmetic. Movies come from the video and audio writers.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/runtime_win32.cmake)
  return()
endif()

add_library(test_runtime_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fake_sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_test_util.cpp
  ${PROJECT_SOURCE_DIR}/tests/encoder/video/video_fixture.cpp)
target_include_directories(test_runtime_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_runtime_support PUBLIC codec_runtime encoder_video encoder_audio codec_video)

add_executable(make_runtime_movie ${CMAKE_CURRENT_LIST_DIR}/make_runtime_movie.cpp)
target_link_libraries(make_runtime_movie PRIVATE test_runtime_support util_alloc_qelutil)
if(NOT QEL_SANITIZE STREQUAL "thread")
  add_test(NAME zivodump.audio
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/zivodump_audio_check.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                   ${CMAKE_CURRENT_BINARY_DIR}/zivodump_audio)
endif()

qel_add_gtest(codec_service_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_thread_test.cpp ${CMAKE_CURRENT_LIST_DIR}/movie_timer_test.cpp
  LIBS codec_service codec_runtime util_alloc_qelutil
  GROUPS "ServiceThread*:MovieTimer*"
  LABELS thread)

qel_add_gtest(codec_reader_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_reader_test.cpp
  LIBS test_runtime_support util_alloc_qelutil
  GROUPS "MovieReader.*" "MovieReaderThreads*"
  LABELS thread)

qel_add_gtest(codec_runtime_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_open_test.cpp ${CMAKE_CURRENT_LIST_DIR}/movie_timing_test.cpp
  LIBS test_runtime_support codec_sound_math util_alloc_qelutil
  GROUPS "Runtime.*" "Timing*" "RuntimeThreads*"
  LABELS thread)

qel_add_gtest(codec_runtime_unit_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dirty_rects_test.cpp
  LIBS codec_runtime codec_sound_math util_alloc_qelutil
  GROUPS "DirtyRects*:SoundMath*")

qel_add_gtest(codec_runtime_alloc_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_alloc_test.cpp
  LIBS test_runtime_support
  GROUPS "RuntimeAllocation*")
