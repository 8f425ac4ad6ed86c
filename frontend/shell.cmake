# The front end's Win32 half: the shell (file-open dialog, hook, frame subclass, panel), the
# launcher, the batch-editor link and the web links, over frontend_core.  qelvideo.exe itself is
# assembled in deliverables/qelvideo.  Of the utility library it imports (through qelutil's
# import library) the text helpers and the millisecond clock.
if(NOT WIN32)
  return()
endif()
add_library(frontend_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/front_state.cpp ${CMAKE_CURRENT_LIST_DIR}/launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batch_link.cpp ${CMAKE_CURRENT_LIST_DIR}/help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell.cpp ${CMAKE_CURRENT_LIST_DIR}/choosers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_dialog_win.cpp ${CMAKE_CURRENT_LIST_DIR}/hint_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comp_dialogs_win.cpp ${CMAKE_CURRENT_LIST_DIR}/mix_dialogs_win.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/play_dialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/exe_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conv_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/list_editor.cpp)
target_include_directories(frontend_shell PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(frontend_shell PUBLIC frontend_core qelutil comdlg32 shell32 ole32 user32
                      gdi32)
