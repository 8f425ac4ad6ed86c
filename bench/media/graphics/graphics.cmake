# Frames a second through GFileGet for a movie, beside the decoder's own speed (bench_gfile
# FILE.ziv [RUNS]).
add_executable(bench_gfile ${CMAKE_CURRENT_LIST_DIR}/gfile_bench.cpp)
target_include_directories(bench_gfile PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_gfile PRIVATE media_graphics util_alloc_qelutil)
