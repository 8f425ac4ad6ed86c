# zivoplay.exe under Wine on the test display: one ctest entry per behaviour, all sharing the
# material that the first one makes. They use the display, the keyboard and the sound capture,
# so they run alone.
if(NOT WIN32)
  return()
endif()
if(NOT TARGET zivoplay)
  message(FATAL_ERROR "the player's tests need zivoplay (deliverables/zivoplay)")
endif()
set(_work ${CMAKE_CURRENT_BINARY_DIR}/player-wine)
set(_script ${CMAKE_CURRENT_LIST_DIR}/player-wine)
add_test(NAME zivoplay.material COMMAND ${_script} material ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${_work})
set_tests_properties(zivoplay.material PROPERTIES FIXTURES_SETUP zivoplay_material TIMEOUT 600)
foreach(c summary screen-2 screen-1 doubled keys playlist selfplay embedded missing help sound update quickplay
          stats stopped one-frame no-clip preload)
  add_test(NAME zivoplay.${c} COMMAND ${_script} ${c} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${_work})
  set_tests_properties(zivoplay.${c} PROPERTIES FIXTURES_REQUIRED zivoplay_material RUN_SERIAL TRUE
                       TIMEOUT 300)
endforeach()
set_tests_properties(zivoplay.update zivoplay.quickplay zivoplay.selfplay PROPERTIES
                     RESOURCE_LOCK winini)
