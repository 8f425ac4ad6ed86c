# The player's portable command handling: command buffer, switches, shown size, playlist, names,
# update-check dates and the texts of the help box, summary and statistics line.  It builds
# natively too, so its rules are tested under the sanitizers.
add_library(player_core STATIC
  player_command.cpp player_switches.cpp stretch_factor.cpp playlist.cpp movie_name.cpp
  update_dates.cpp player_help.cpp player_texts.cpp)
target_include_directories(player_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(player_core PUBLIC util_text util_extension)
