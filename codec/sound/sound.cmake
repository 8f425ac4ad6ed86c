# The sound back ends of the decoder's runtime:
#   codec_sound       the waveOut and DirectSound back ends (Win32 only);
#   codec_sound_math  the back ends' size, level and cursor arithmetic, portable for its tests.
add_library(codec_sound_math STATIC ${CMAKE_CURRENT_LIST_DIR}/sound_math.cpp)
target_include_directories(codec_sound_math PUBLIC ${PROJECT_SOURCE_DIR})

if(WIN32)
  add_library(codec_sound STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sound_waveout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound_dsound.cpp)
  # DirectSound is loaded at run time; only winmm is linked.
  target_link_libraries(codec_sound PUBLIC codec_runtime codec_sound_math winmm user32)
endif()
