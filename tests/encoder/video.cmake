# Tests of the video bitstream's writing halves, by round trips through the decoder's readers.
# The fixture (blocks of every type, random planes, movie files) also serves the benchmark and
# the fuzz corpus.
add_library(test_video_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/video_fixture.cpp)
target_include_directories(test_video_fixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_video_fixture PUBLIC encoder_video codec_video)

qel_add_gtest(encoder_video_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/video_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_plane_roundtrip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_frame_roundtrip_test.cpp
  LIBS test_video_fixture encoder_video codec_video
  GROUPS "BitWriter*:CodeTableWriter*:PortionWriter*" "CoefficientWriter*" "PlaneRoundTrip*"
         "FrameRoundTrip*")
