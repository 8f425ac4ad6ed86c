# The player program's Win32 half: start-up and per-name open, the window, the main loop, the end
# clip and the update check, over the portable command handling (player_core). zivoplay.exe
# itself is assembled in deliverables/zivoplay from player_main.cpp (WinMain, which the runtime's
# start-up code must find in the program's own objects), this library and the resources.
if(NOT WIN32)
  return()
endif()
if(NOT TARGET player_core)
  message(FATAL_ERROR "player/window.cmake needs player_core (player/core.cmake)")
endif()
add_library(player_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/player_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/end_logo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_check_win32.cpp)
target_include_directories(player_window PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(player_window PUBLIC player_core display_movie codec_sound codec_runtime
                      display_blitbuffer util_text util_extension shell32 user32 gdi32)
