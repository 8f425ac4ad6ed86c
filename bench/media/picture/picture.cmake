# Speed of the picture work: resampling, halftone, the filter chain and the palette builder.
if(benchmark_FOUND)
  add_executable(media_picture_bench ${CMAKE_CURRENT_LIST_DIR}/picture_bench.cpp)
  target_include_directories(media_picture_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(media_picture_bench PRIVATE media_picture util_alloc_qelutil
                        benchmark::benchmark)
endif()
