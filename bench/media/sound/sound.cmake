# Benchmarks of the sound side of the media layer (release preset): the sound input's conversions
# and a one-hour WAV, the compressed-sound writer per level, and seeking in a movie.
add_executable(bench_sound ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp)
target_link_libraries(bench_sound PRIVATE media_csfile util_alloc_qelutil)
target_include_directories(bench_sound PRIVATE ${PROJECT_SOURCE_DIR})
# The movie is made by the encoder library in the same program (its own allocator).
add_executable(bench_seek ${CMAKE_CURRENT_LIST_DIR}/seek_bench.cpp)
target_link_libraries(bench_seek PRIVATE codec_track_access encoder_writer util_alloc_zivomake)
target_include_directories(bench_seek PRIVATE ${PROJECT_SOURCE_DIR})
