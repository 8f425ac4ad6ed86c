# RLA images: 8-bit colour with its matte and the depth, texture and normal buffers as panes.
add_library(media_rla STATIC
  ${CMAKE_CURRENT_LIST_DIR}/rla_planes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rla_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rla_frame.cpp)
target_include_directories(media_rla PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_rla PUBLIC util_file util_batch)
