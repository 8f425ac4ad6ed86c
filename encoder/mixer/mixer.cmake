# The sound-track mixer (the export ZivoMix): the input read and checked, the track slots and
# their silence, the frame copy. It writes its tracks and sound packets with the movie writer's
# pieces.
add_library(encoder_mixer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mix_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mix_tracks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mix_copy.cpp)
target_include_directories(encoder_mixer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(encoder_mixer PUBLIC encoder_writer)
