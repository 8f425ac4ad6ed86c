# The graphics-input switches of a command line.
add_library(media_switches STATIC ${CMAKE_CURRENT_LIST_DIR}/gfile_command_line.cpp)
target_include_directories(media_switches PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_switches PUBLIC util_text)
