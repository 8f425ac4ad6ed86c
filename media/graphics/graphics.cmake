# The graphics input (GFile family): the record, the probe over every kind, frame delivery.
set(_gf ${CMAKE_CURRENT_LIST_DIR})
add_library(media_graphics STATIC
  ${_gf}/gfile_name.cpp ${_gf}/gfile_fault.cpp ${_gf}/gfile_filter.cpp ${_gf}/gfile_open.cpp ${_gf}/gfile_probe.cpp
  ${_gf}/gfile_derive.cpp ${_gf}/gfile_read.cpp ${_gf}/gfile_rows.cpp ${_gf}/gfile_get.cpp
  ${_gf}/gfile_palette.cpp ${_gf}/gfile_close.cpp
  ${_gf}/gfile_kind_kestrix.cpp ${_gf}/gfile_kind_movie.cpp ${_gf}/gfile_kind_quicktime.cpp
  ${_gf}/gfile_kind_raw.cpp ${_gf}/gfile_kind_flic.cpp ${_gf}/gfile_kind_rla.cpp ${_gf}/gfile_kind_still.cpp ${_gf}/gfile_kind_list.cpp ${_gf}/gfile_kind_program.cpp ${_gf}/gfile_kind_sound.cpp)
if(WIN32)
  target_sources(media_graphics PRIVATE ${_gf}/gfile_kind_avi_win32.cpp)
  target_link_libraries(media_graphics PUBLIC media_avi)
else()
  target_sources(media_graphics PRIVATE ${_gf}/gfile_kind_avi_none.cpp)
endif()
target_include_directories(media_graphics PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_graphics PUBLIC media_guard media_lists media_switches media_picture
                      media_still media_sound codec_track_access media_flic media_rla media_quicktime oldformat_kestrix_audio codec_runtime
                      display_movie_qelutil util_text util_path util_extension util_file platform)
