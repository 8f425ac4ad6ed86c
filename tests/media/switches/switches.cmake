# The graphics-input switches.
qel_add_gtest(media_switches_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
  LIBS util_alloc_qelutil media_switches
  GROUPS "GFileSwitches*")
