# Tests of the sound input: sfile_dump (a driver) checked from outside against a model of the
# converter, sox, espeak-ng, zivoencode and zivodump; the unit tests of the sound input.
if(QEL_SANITIZE STREQUAL "thread")
  return()  # nothing here runs threads (and the Kestrix test kit is not built)
endif()
set(_d ${CMAKE_CURRENT_LIST_DIR})
add_executable(sfile_dump ${_d}/sfile_dump.cpp)
target_link_libraries(sfile_dump PRIVATE media_sound util_alloc_qelutil)
if(WIN32)
  set(_sound_wine ${PROJECT_SOURCE_DIR}/tests/harness/wine-run)
endif()
if(NOT QEL_SANITIZE STREQUAL "thread")
  add_test(NAME media.sound.outside
           COMMAND /usr/bin/python3 ${_d}/sound_check.py ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                   ${CMAKE_CURRENT_BINARY_DIR}/sound_outside ${_sound_wine})
endif()

add_executable(seek_check ${_d}/seek_check.cpp)
target_link_libraries(seek_check PRIVATE codec_track_access display_movie_qelutil util_alloc_qelutil)

qel_add_gtest(media_sound_tests
  SOURCES ${_d}/sfile_test.cpp
  LIBS media_sound oldformat_testkit util_alloc_qelutil
  GROUPS "SFile*" "TrackAccess*")

# Tracks decoded apart against the runtime fixture's movies (native: the fixture is native only).
if(NOT WIN32)
  qel_add_gtest(media_track_reader_tests
    SOURCES ${_d}/track_reader_test.cpp
    LIBS media_sound test_runtime_support util_alloc_qelutil
    GROUPS "TrackReader*")
endif()
