# The player's command rules, as tables: natively under the sanitizers and in the Win32 build.
qel_add_gtest(player_core_tests
  SOURCES command_test.cpp switches_test.cpp stretch_test.cpp playlist_test.cpp
          update_check_test.cpp texts_test.cpp
  LIBS player_core
  GROUPS "Command*:Switches*" "Stretch*:Playlist*:MovieNames*" "Update*:Texts*")
