# Tests of the output writer: its rules in GoogleTest, and its files read back by ImageMagick,
# netpbm and GStreamer through ogfiletool (under Wine for the Win32 build).
if(NOT QEL_SANITIZE STREQUAL "thread")
  set(_output_tests ${CMAKE_CURRENT_LIST_DIR})
  qel_add_gtest(media_output_tests
    SOURCES ${_output_tests}/output_test.cpp
    LIBS media_output util_alloc_qelutil
    GROUPS "OGFileNames.*:OGFileSound.*" "OGFileFailures.*")

  add_executable(ogfiletool ${_output_tests}/ogfiletool.cpp)
  target_include_directories(ogfiletool PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(ogfiletool PRIVATE media_output util_alloc_qelutil)
  if(WIN32)
    set(_output_wine ${PROJECT_SOURCE_DIR}/tests/harness/wine-run)
    set(_output_groups stills flic avi dialog)
  else()
    set(_output_groups stills flic)
  endif()
  foreach(g ${_output_groups})
    add_test(NAME media_output.${g}
             COMMAND /usr/bin/python3 ${_output_tests}/output_check.py ${g} $<TARGET_FILE:ogfiletool> ${_output_wine})
    set_tests_properties(media_output.${g} PROPERTIES TIMEOUT 600 RESOURCE_LOCK winini)
    if(WIN32)
      # They seed WIN.INI (JPEGLevel): alone, since every program that Wine starts beside them
      # puts the default WIN.INI back.
      set_tests_properties(media_output.${g} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
  # mediadump write end to end (zivoencode beside it makes the movie).
  add_test(NAME media_output.mediadump
           COMMAND /usr/bin/python3 ${_output_tests}/output_check.py mediadump $<TARGET_FILE:mediadump> ${_output_wine})
  set_tests_properties(media_output.mediadump PROPERTIES TIMEOUT 600 RESOURCE_LOCK winini)
  if(WIN32)
    set_tests_properties(media_output.mediadump PROPERTIES RUN_SERIAL TRUE)
  endif()
endif()
