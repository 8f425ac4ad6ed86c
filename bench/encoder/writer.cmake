# The encoder's own colour conversion of raw BGRA frames, written as YUV4MPEG2: bench/codecs gives
# these planes to the other codecs and measures every decoder against them.
add_executable(bench_bgra_planes ${CMAKE_CURRENT_LIST_DIR}/bgra_planes.cpp)
target_include_directories(bench_bgra_planes PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_bgra_planes PRIVATE encoder_writer util_alloc_zivomake)
