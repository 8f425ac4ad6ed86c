# Picture work of the graphics input: resampler, halftone, palette builder and the filter chain.
add_library(media_picture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/resampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/halftone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_stages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_chain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_split.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_reduce.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_place.cpp)
target_include_directories(media_picture PUBLIC ${PROJECT_SOURCE_DIR})
