# Encoding speed and quality of the plane pipeline on a 640x480 pan over a photograph of Debian's
# python3-skimage (made into a binary PPM by ImageMagick at build time), at three budgets, with one
# thread and with every core.
set(_bench_encode_photo ${CMAKE_CURRENT_BINARY_DIR}/coffee-encode.ppm)
add_custom_command(OUTPUT ${_bench_encode_photo}
  COMMAND convert /usr/lib/python3/dist-packages/skimage/data/coffee.png -strip -resize 900x600!
          -depth 8 ppm:${_bench_encode_photo}
  COMMENT "Photograph for the video encoding benchmark")
add_custom_target(bench_video_encode_photo DEPENDS ${_bench_encode_photo})

add_executable(bench_video_encode
  ${CMAKE_CURRENT_LIST_DIR}/video_encode_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/encoder/video/video_encode_fixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/encoder/video/video_fixture.cpp)
target_include_directories(bench_video_encode PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_video_encode PRIVATE QEL_BENCH_PHOTO="${_bench_encode_photo}")
target_link_libraries(bench_video_encode PRIVATE encoder_video codec_video util_alloc_qelutil)
add_dependencies(bench_video_encode bench_video_encode_photo)
