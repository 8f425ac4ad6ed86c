# Tests of video decoding on hand-built bit streams (independent of the encoder's writers), the
# movie format's checks and the frame layout; zivodump against independent computations.
qel_add_gtest(codec_video_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/video_tables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_bitstream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_coefficients_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_blocks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/movie_format_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_planes_test.cpp
  LIBS codec_video test_video_fixture
  GROUPS "Tables*:BitReader*:CodeTable*:PortionReader*" "Coefficients*:Idct*" "Blocks*"
         "MovieFormat*:FramePlanes*")
