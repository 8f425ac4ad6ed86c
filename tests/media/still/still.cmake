# Tests of the still-image kit: the kit's calls in a program of their own (stilltool) checked
# against ImageMagick and netpbm by still_check.py (under Wine for the Win32 build), and the
# descriptor and damaged inputs in GoogleTest.
# Nothing here runs threads: the ThreadSanitizer build leaves it out.
if(NOT QEL_SANITIZE STREQUAL "thread")
  set(_still_tests ${CMAKE_CURRENT_LIST_DIR})
  add_executable(stilltool ${_still_tests}/stilltool.cpp)
  target_include_directories(stilltool PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(stilltool PRIVATE media_still util_alloc_qelutil)

  if(WIN32)
    set(_still_wine ${PROJECT_SOURCE_DIR}/tests/harness/wine-run)
    set(_still_groups own system probe saves damaged)
  else()
    set(_still_groups own probe saves damaged)
  endif()
  foreach(g ${_still_groups})
    add_test(NAME media_still.${g}
             COMMAND /usr/bin/python3 ${_still_tests}/still_check.py ${g} $<TARGET_FILE:stilltool> ${_still_wine})
    set_tests_properties(media_still.${g} PROPERTIES TIMEOUT 600)
  endforeach()
  # The saves seed WIN.INI with JPEGLevel values; alone, since every program that Wine starts
  # beside them puts the default WIN.INI back.
  set_tests_properties(media_still.saves PROPERTIES RESOURCE_LOCK winini RUN_SERIAL TRUE)

  qel_add_gtest(media_still_tests
    SOURCES ${_still_tests}/kit_test.cpp
    LIBS media_still util_alloc_qelutil
    GROUPS "StillKit*")
endif()
