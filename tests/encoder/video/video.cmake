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

# The encoder core: its stages one by one, then clips encoded with the plane pipeline and decoded
# by our decoder. Material made by other tools (photographs, GStreamer's test source) is made at
# build time.
set(_video_material ${CMAKE_CURRENT_BINARY_DIR}/video_material)
add_custom_command(
  OUTPUT ${_video_material}/stamp
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/video_material.sh ${_video_material}
  COMMAND ${CMAKE_COMMAND} -E touch ${_video_material}/stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/video_material.sh
  COMMENT "Photographs and GStreamer test frames for the video encoder")
add_custom_target(encoder_video_material ALL DEPENDS ${_video_material}/stamp)

add_library(test_video_encode_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/video_encode_fixture.cpp)
target_include_directories(test_video_encode_fixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_video_encode_fixture PUBLIC test_video_fixture encoder_video codec_video)

qel_add_gtest(encoder_video_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/video_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_dct_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_candidates_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_allocation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_motion_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_pipeline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_shortcuts_test.cpp
  LIBS test_video_encode_fixture encoder_video codec_video util_alloc_qelutil
  GROUPS "PlaneModel*:ForwardDct*:Quantiser*" "BlockOps*:RunFill*:Candidates*"
         "SlopeQueue*:Allocation*:MotionSearch*" "PipelineRoundTrip.ClipsOfEveryKind"
         "PipelineRoundTrip.LargeClip" "PipelineForcedTypes.*" "PipelineForcedTypesFullSize.*"
         "PipelineSafety*:PipelineProgress*:PipelineCrossBuild*")

# Quality against the source, judged by numpy from the pixels we fed (video_psnr.py).
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/quality)
qel_add_gtest(encoder_video_quality
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_quality_test.cpp
  LIBS test_video_encode_fixture encoder_video codec_video util_alloc_qelutil
  GROUPS "PipelineQuality*"
  PROPERTIES FIXTURES_SETUP video_quality)
if(TARGET encoder_video_quality)
  add_test(NAME encoder_video_psnr
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/video_psnr.py ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(encoder_video_psnr PROPERTIES FIXTURES_REQUIRED video_quality)
endif()

# The worker stages, also under ThreadSanitizer.
qel_add_gtest(encoder_video_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_threads_test.cpp
  LIBS test_video_encode_fixture encoder_video codec_video util_alloc_qelutil
  GROUPS "WorkerStage*"
  LABELS thread)
foreach(t encoder_video_core_tests encoder_video_thread_tests encoder_video_quality)
  if(TARGET ${t})
    add_dependencies(${t} encoder_video_material)
  endif()
endforeach()
