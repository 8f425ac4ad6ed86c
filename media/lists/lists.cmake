# List files and numbered sequences, read the same way by the graphics and the sound input.
add_library(media_lists STATIC ${CMAKE_CURRENT_LIST_DIR}/list_reader.cpp)
target_include_directories(media_lists PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_lists PUBLIC util_text util_file)
