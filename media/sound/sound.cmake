# The sound input (SFile family): WAV and raw PCM, Kestrix and Zivo movie sound tracks, AVI sound
# through the Windows video library in the Win32 build, QuickTime sound through the movie library,
# list files and numbered sequences, with rate, bits and channels converted.
set(_d ${CMAKE_CURRENT_LIST_DIR})
add_library(media_sound STATIC
  ${_d}/sfile_open.cpp
  ${_d}/sfile_wave.cpp
  ${_d}/sfile_tracks.cpp
  ${_d}/sfile_get.cpp
  ${_d}/sfile_switches.cpp
  ${_d}/sfile_list.cpp
  ${_d}/sfile_quicktime.cpp)
if(WIN32)
  target_sources(media_sound PRIVATE ${_d}/sfile_avi_win32.cpp ${_d}/sfile_program_win32.cpp)
  target_link_libraries(media_sound PUBLIC media_avi)
else()
  target_sources(media_sound PRIVATE ${_d}/sfile_no_windows.cpp)
endif()
target_include_directories(media_sound PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_sound PUBLIC codec_track_access oldformat_kestrix_audio util_file
                      util_text util_extension media_lists media_quicktime media_guard)
