# The QuickTime readers' speed: 640x480 'raw ' and '2vuy' frames a second, and a ten-minute sound
# read (bench_quicktime [DIR], where the movies are written).
add_executable(bench_quicktime
  ${CMAKE_CURRENT_LIST_DIR}/qt_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/media/quicktime/qt_builder.cpp)
target_include_directories(bench_quicktime PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_quicktime PRIVATE media_quicktime util_alloc_qelutil)
