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
  ${PROJECT_SOURCE_DIR}/tests/encoder/video/video_fixture.cpp)
target_include_directories(bench_video_decode PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_video_decode PRIVATE QEL_BENCH_PHOTO="${_bench_photo}")
target_link_libraries(bench_video_decode PRIVATE encoder_video codec_video)
add_dependencies(bench_video_decode bench_video_photo)

# The same on the encoder's own output at several rates, at 640x480 and 1280x720 (the larger clip
# pans over a larger copy of the photograph); the encoded clips are cached beside the photographs.
set(_bench_rates_small ${CMAKE_CURRENT_BINARY_DIR}/coffee-rates-small.ppm)
set(_bench_rates_large ${CMAKE_CURRENT_BINARY_DIR}/coffee-rates-large.ppm)
add_custom_command(OUTPUT ${_bench_rates_small} ${_bench_rates_large}
  COMMAND convert /usr/lib/python3/dist-packages/skimage/data/coffee.png -strip -resize 900x600!
          -depth 8 ppm:${_bench_rates_small}
  COMMAND convert /usr/lib/python3/dist-packages/skimage/data/coffee.png -strip -resize 1400x800!
          -depth 8 ppm:${_bench_rates_large}
  COMMENT "Photographs for the video decoding benchmark at several rates")
add_custom_target(bench_video_rates_photos DEPENDS ${_bench_rates_small} ${_bench_rates_large})

add_executable(bench_video_decode_rates
  ${CMAKE_CURRENT_LIST_DIR}/video_decode_rates.cpp
  ${PROJECT_SOURCE_DIR}/tests/encoder/video/video_encode_fixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/encoder/video/video_fixture.cpp)
target_include_directories(bench_video_decode_rates PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_video_decode_rates PRIVATE
  QEL_BENCH_PHOTO_SMALL="${_bench_rates_small}" QEL_BENCH_PHOTO_LARGE="${_bench_rates_large}"
  QEL_BENCH_CACHE="${CMAKE_CURRENT_BINARY_DIR}/decode-rates.cache")
target_link_libraries(bench_video_decode_rates PRIVATE encoder_video codec_video util_alloc_qelutil)
add_dependencies(bench_video_decode_rates bench_video_rates_photos)
