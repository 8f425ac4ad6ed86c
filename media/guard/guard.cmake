# The crash guard and the once-per-place crash report.
if(WIN32)
  add_library(media_guard STATIC ${CMAKE_CURRENT_LIST_DIR}/guard_win32.cpp
              ${CMAKE_CURRENT_LIST_DIR}/crash_report.cpp)
else()
  add_library(media_guard STATIC ${CMAKE_CURRENT_LIST_DIR}/guard_native.cpp
              ${CMAKE_CURRENT_LIST_DIR}/crash_report.cpp)
endif()
target_include_directories(media_guard PUBLIC ${PROJECT_SOURCE_DIR})
