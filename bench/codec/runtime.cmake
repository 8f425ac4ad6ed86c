# Decoding speed of a whole movie file through the decoder runtime (open, every frame into the
# frame buffers, close), without conversion to a display format; bench/codecs times it against
# other codecs' decoders.
add_executable(bench_movie_decode ${CMAKE_CURRENT_LIST_DIR}/movie_decode_bench.cpp)
target_include_directories(bench_movie_decode PRIVATE ${PROJECT_SOURCE_DIR})
# The encoder library's allocator: it fails quietly, where the utility library's would wait on a
# message box.
target_link_libraries(bench_movie_decode PRIVATE codec_runtime codec_video codec_format platform
                      util_alloc_zivomake)
