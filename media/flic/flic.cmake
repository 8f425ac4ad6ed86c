# Flic animations: the QelFlic reader (FLI and FLC) and the QelOFlic writer (FLC).
add_library(media_flic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/flic_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flic_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flic_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flic_encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flic_write.cpp)
target_include_directories(media_flic PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_flic PUBLIC util_file util_extension util_batch)
