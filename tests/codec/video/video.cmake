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
    ${CMAKE_CURRENT_LIST_DIR}/video_kernels_test.cpp
  LIBS codec_video test_video_fixture
  GROUPS "Tables*:BitReader*:CodeTable*:PortionReader*" "Coefficients*:Idct*:VideoKernels*" "Blocks*"
         "MovieFormat*:FramePlanes*")

# zivodump on movies from an independent Python writer, compared with numpy; the Win32 tool runs
# under Wine. (The ThreadSanitizer build has no tools.)
if(NOT QEL_SANITIZE STREQUAL "thread")
  set(_zivodump_wine "")
  if(WIN32)
    set(_zivodump_wine ${PROJECT_SOURCE_DIR}/tests/harness/wine-run)
  endif()
  add_test(NAME zivodump.checks
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/zivodump_check.py
                   $<TARGET_FILE:zivodump> ${_zivodump_wine})
endif()
