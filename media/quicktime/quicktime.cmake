# QuickTime movies and their sound, read by a movie library of our own in both builds.
set(_qt ${CMAKE_CURRENT_LIST_DIR})
add_library(media_quicktime STATIC
  ${_qt}/qt_bytes.cpp ${_qt}/qt_atoms.cpp ${_qt}/qt_tables.cpp ${_qt}/qt_source.cpp
  ${_qt}/qt_movie.cpp ${_qt}/qt_video.cpp ${_qt}/qt_sound.cpp ${_qt}/qt_state.cpp
  ${_qt}/qt_open.cpp ${_qt}/qt_file_reader.cpp ${_qt}/qt_sound_reader.cpp)
target_include_directories(media_quicktime PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_quicktime PUBLIC util_path util_file display_convert platform)
if(WIN32)
  target_link_libraries(media_quicktime PUBLIC user32)
endif()
