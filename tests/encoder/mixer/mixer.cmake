# The sound-track mixer: its cases on movies the movie writer made (sox and espeak-ng sound), a
# revision "h" movie from the decoder tests' fixture writer, damaged inputs and failures; every
# output is then decoded by zivodump and checked by the independent container checker
# (mixer_check.py).
set(_mixer_material ${CMAKE_CURRENT_BINARY_DIR}/mixer_material)
add_custom_command(
  OUTPUT ${_mixer_material}/stamp
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/mixer_material.sh ${_mixer_material}
  COMMAND ${CMAKE_COMMAND} -E touch ${_mixer_material}/stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/mixer_material.sh
  COMMENT "Sound for the mixer's tests")
add_custom_target(encoder_mixer_material ALL DEPENDS ${_mixer_material}/stamp)

qel_add_gtest(encoder_mixer_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mixer_fixture.cpp
    ${PROJECT_SOURCE_DIR}/tests/codec/runtime/runtime_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixer_cases_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixer_damaged_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixer_life_test.cpp
  LIBS encoder_mixer test_writer_fixture util_alloc_zivomake
  # One process: the cases share the input movies it makes once.
  GROUPS "Mixer*")

if(TARGET encoder_mixer_tests)  # absent from the thread-sanitizer build
  add_dependencies(encoder_mixer_tests encoder_mixer_material)
  set_tests_properties(encoder_mixer_tests.Mixer PROPERTIES FIXTURES_SETUP "mixer_inputs;mixer_movies")
  if(WIN32)
    set(_mixer_wine ${PROJECT_SOURCE_DIR}/tests/harness/wine-run)
  else()
    set(_mixer_wine "")
  endif()
  if(WIN32)
    # The export through zivomake.dll, called from C the way an outside tool calls it.
    add_executable(mix_export ${CMAKE_CURRENT_LIST_DIR}/mix_export.c)
    target_include_directories(mix_export PRIVATE ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(mix_export PRIVATE zivomake)
    add_test(NAME encoder_mixer_export
             COMMAND mix_export mixer-work/inputs/input.ziv mixer-work/export.ziv
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(encoder_mixer_export PROPERTIES FIXTURES_REQUIRED mixer_inputs
                         FIXTURES_SETUP mixer_movies)
  endif()
  add_test(NAME encoder_mixer_check
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mixer_check.py
                   ${CMAKE_CURRENT_BINARY_DIR} $<TARGET_FILE:zivodump> ${_mixer_wine})
  set_tests_properties(encoder_mixer_check PROPERTIES FIXTURES_REQUIRED mixer_movies)
endif()
