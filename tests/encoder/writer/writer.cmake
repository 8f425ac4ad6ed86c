# The movie writer and the encoder's exports: unit tests of the exports, the frames' conversion,
# the sound packets, the flushes and failures; whole movies checked by zivodump and an
# independent container checker (writer_check.py); the zivoencode tool against numpy, a full disk and, in the Win32 build, the
# native tool's bytes (zivoencode_check.py). Sound material is made by sox and espeak-ng.
set(_writer_material ${CMAKE_CURRENT_BINARY_DIR}/writer_material)
add_custom_command(
  OUTPUT ${_writer_material}/stamp
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/writer_material.sh ${_writer_material}
  COMMAND ${CMAKE_COMMAND} -E touch ${_writer_material}/stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/writer_material.sh
  COMMENT "Sound for the whole encodes")
add_custom_target(encoder_writer_material ALL DEPENDS ${_writer_material}/stamp)

add_library(test_writer_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/writer_fixture.cpp)
target_include_directories(test_writer_fixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_writer_fixture PUBLIC encoder_writer test_video_encode_fixture
                      codec_runtime)

# The encoder library's own allocator, so that tests can hook it.
qel_add_gtest(encoder_writer_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/writer_api_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/writer_sound_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/writer_flush_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/writer_encodes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rate_control_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bgra_convert_test.cpp
  LIBS test_writer_fixture util_alloc_zivomake
  GROUPS "WriterHeader*:WriterQueue*" "WriterRefusal*:WriterLife*" "WriterSound*" "RateControl*"
         "WriterFlush*:WriterFailure*" "WriterMemory*" "WriterEncodes*" "BgraConvert*")

qel_add_gtest(encoder_writer_thread_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/writer_thread_test.cpp
  LIBS test_writer_fixture util_alloc_zivomake
  GROUPS "WriterThreads*"
  LABELS thread)

if(TARGET encoder_writer_tests)  # absent from the thread-sanitizer build
  add_dependencies(encoder_writer_tests encoder_video_material encoder_writer_material)
  # Every movie these tests leave is checked by writer_check.py, once they have all finished.
  set_tests_properties(encoder_writer_tests.WriterHeaderWriterQueue
                       encoder_writer_tests.WriterRefusalWriterLife encoder_writer_tests.WriterSound
                       encoder_writer_tests.WriterFlushWriterFailure
                       encoder_writer_tests.WriterEncodes encoder_writer_thread_tests.WriterThreads
                       PROPERTIES FIXTURES_SETUP writer_movies)
  if(WIN32)
    set(_writer_wine ${PROJECT_SOURCE_DIR}/tests/harness/wine-run)
  else()
    set(_writer_wine "")
  endif()
  add_test(NAME encoder_writer_check
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/writer_check.py
                   ${CMAKE_CURRENT_BINARY_DIR} $<TARGET_FILE:zivodump> ${_writer_wine})
  set_tests_properties(encoder_writer_check PROPERTIES
                       FIXTURES_REQUIRED writer_movies)
  # The tool, through the DLL in the Win32 build; there also against the native tool's bytes
  # (the native build comes first; without it the comparison fails).
  add_test(NAME zivoencode_check
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/zivoencode_check.py checks
                   $<TARGET_FILE:zivoencode> $<TARGET_FILE:zivodump> ${_writer_wine})
  # Mounts and fills a small tmpfs: one at a time.
  set_tests_properties(zivoencode_check PROPERTIES RESOURCE_LOCK small_disk)
  if(WIN32)
    add_test(NAME zivoencode_same_bytes
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/zivoencode_check.py same-bytes
                     $<TARGET_FILE:zivoencode> ${QEL_NATIVE_BUILD_DIR}/bin/zivoencode
                     ${_writer_wine})
  endif()
endif()
