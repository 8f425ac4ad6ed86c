# The Windows video library as the media pieces meet it (Win32 only): started once per process,
# and handed only files in the AVI form.
if(WIN32)
  add_library(media_avi STATIC ${CMAKE_CURRENT_LIST_DIR}/avi_library_win32.cpp)
  target_include_directories(media_avi PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(media_avi PUBLIC platform avifil32)
endif()
