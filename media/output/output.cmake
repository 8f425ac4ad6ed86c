# The output writer (OGFile): flic, numbered stills through the still-image kit, and AVI through
# the platform's video library in the Win32 build.
set(_output ${CMAKE_CURRENT_LIST_DIR})
add_library(media_output STATIC
  ${_output}/output_create.cpp ${_output}/output_names.cpp ${_output}/output_sound.cpp
  ${_output}/output_ask.cpp ${_output}/output_still.cpp ${_output}/output_flic.cpp)
target_include_directories(media_output PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_output PUBLIC media_flic media_still media_guard util_path util_file)
if(WIN32)
  target_sources(media_output PRIVATE ${_output}/output_avi_win32.cpp)
  target_link_libraries(media_output PUBLIC util_status media_avi msvfw32 winmm)
else()
  target_sources(media_output PRIVATE ${_output}/output_avi_absent.cpp)
endif()
