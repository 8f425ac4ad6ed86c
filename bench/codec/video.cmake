# Decoding speed of the video planes on a 640x480 pan over a photograph of Debian's
# python3-skimage, made into a binary PPM by ImageMagick at build time.
set(_bench_photo ${CMAKE_CURRENT_BINARY_DIR}/coffee-pan.ppm)
add_custom_command(OUTPUT ${_bench_photo}
  COMMAND convert /usr/lib/python3/dist-packages/skimage/data/coffee.png -resize 900x600!
          ${_bench_photo}
  COMMENT "Photograph for the video decoding benchmark")
add_custom_target(bench_video_photo DEPENDS ${_bench_photo})

add_executable(bench_video_decode
  ${CMAKE_CURRENT_LIST_DIR}/video_decode_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/encoder/video_fixture.cpp)
target_include_directories(bench_video_decode PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_video_decode PRIVATE QEL_BENCH_PHOTO="${_bench_photo}")
target_link_libraries(bench_video_decode PRIVATE encoder_video codec_video)
add_dependencies(bench_video_decode bench_video_photo)
