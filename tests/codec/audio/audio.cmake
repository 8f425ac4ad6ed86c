# Audio codec tests: transforms and decoder against numpy references computed from the written
# rules (tests/codec/audio/audio_reference.py), made at build time into the test's working folder.
set(_audio_ref ${CMAKE_CURRENT_BINARY_DIR}/audio_reference)
add_custom_command(
  OUTPUT ${_audio_ref}/transforms.bin ${_audio_ref}/frames.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_audio_ref}
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/audio_reference.py transforms ${_audio_ref}/transforms.bin
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/audio_reference.py frames ${_audio_ref}/frames.bin
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/audio_reference.py
  COMMENT "numpy references of the audio codec")
add_custom_target(codec_audio_reference ALL DEPENDS ${_audio_ref}/transforms.bin ${_audio_ref}/frames.bin)

qel_add_gtest(codec_audio_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fft_test.cpp ${CMAKE_CURRENT_LIST_DIR}/audio_decoder_test.cpp
  LIBS codec_audio util_alloc_qelutil
  GROUPS "RealFft*" "AudioDecoder*")
if(TARGET codec_audio_tests)  # absent from the thread-sanitizer build
  add_dependencies(codec_audio_tests codec_audio_reference)
endif()
