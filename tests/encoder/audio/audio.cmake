# Audio encoder tests: unit tests of the encoder's stages, and round trips of sox and espeak-ng
# material through encoder and decoder, measured against the source by numpy (audio_snr.py).
set(_audio_material ${CMAKE_CURRENT_BINARY_DIR}/audio_material)
add_custom_command(
  OUTPUT ${_audio_material}/stamp
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/audio_material.sh ${_audio_material}
  COMMAND ${CMAKE_COMMAND} -E touch ${_audio_material}/stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/audio_material.sh
  COMMENT "Round-trip sound from sox and espeak-ng")
add_custom_target(encoder_audio_material ALL DEPENDS ${_audio_material}/stamp)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/roundtrip)

qel_add_gtest(encoder_audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_encoder_test.cpp
  LIBS encoder_audio codec_audio util_alloc_qelutil
  GROUPS "AudioEncoder*")

qel_add_gtest(encoder_audio_roundtrip
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_roundtrip_test.cpp
  LIBS encoder_audio codec_audio util_alloc_qelutil
  GROUPS "AudioRoundTrip*"
  PROPERTIES FIXTURES_SETUP audio_roundtrip)
if(TARGET encoder_audio_roundtrip)  # absent from the thread-sanitizer build
  add_dependencies(encoder_audio_roundtrip encoder_audio_material)
  add_test(NAME encoder_audio_snr
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/audio_snr.py ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(encoder_audio_snr PROPERTIES FIXTURES_REQUIRED audio_roundtrip)
  if(WIN32)
    # The Windows build must decode what the native build decodes, to within one unit: the native
    # build must have been built and tested first (scripts/test does), or this fails.
    add_test(NAME encoder_audio_cross_build
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/audio_snr.py ${CMAKE_CURRENT_BINARY_DIR}
                     --compare ${QEL_NATIVE_BUILD_DIR}/tests/encoder)
    set_tests_properties(encoder_audio_cross_build PROPERTIES FIXTURES_REQUIRED audio_roundtrip)
  endif()
endif()

# Allocation failures: a qelmalloc of the test's own that fails on request.
qel_add_gtest(audio_alloc_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_alloc_test.cpp
  LIBS encoder_audio codec_audio util_batch
  GROUPS "AudioAllocation*")
