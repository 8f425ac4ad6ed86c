// zivoplay's entry: the command is assembled from string resource 1 and the real command line,
// its switches read, the window made and the playlist handed to the main loop.
#include <windows.h>
#include <string.h>

#include "codec/sound/sound_backends.h"
#include "platform/dll_search_win32.h"
#include "player/player_state.h"

namespace {

PlayerState g_player;

// The quick-play switches that "/!" appends.
void ReadQuickPlay(char* out, size_t size) {
  GetProfileStringA("Qelsuite", "ZivoQuickPlay", "", out, (DWORD)size);
}

}  // namespace

PlayerState& Player() { return g_player; }

void ShowPlayerError(const char* text, const char* title) {
  MessageBoxA(nullptr, text, title, MB_OK | MB_ICONERROR);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  RemoveCurrentFolderFromDllSearch();
  PlayerState& p = Player();
  p.instance = instance;
  p.file = INVALID_HANDLE_VALUE;
  p.skipBlackFill = true;

  // The stored text: nothing but padding in a plain player, ":offset switches" in a
  // self-playing program.
  char stored[kStoredCommandChars + 1] = "";
  LoadStringA(instance, 1, stored, (int)kStoredCommandChars);
  static char command[kCommandBufferSize];
  AssembleCommandBuffer(command, stored, commandLine ? commandLine : "");

  InitPlayerSettings(&p.settings, (uint32_t)GetSystemMetrics(SM_CXSCREEN),
                     (uint32_t)GetSystemMetrics(SM_CYSCREEN));
  // One character more than "/!" appends, so that a longer text is cut on a whole word as the
  // command line is, not mid-word by the profile read.
  char quickPlay[kQuickPlayChars + 2];
  ReadQuickPlay(quickPlay, sizeof quickPlay);
  ParsePlayerSwitches(command, &p.settings, quickPlay);
  PlayerSettings& s = p.settings;

  if (!RegisterPlayerClass(instance, s.hideCursor)) return 1;
  if (CommandNeedsHelp(command)) {
    MessageBoxA(nullptr, PlayerHelpText(), kHelpTitle, MB_OK | MB_ICONINFORMATION);
    return 1;
  }

  p.window = CreatePlayerWindow(instance, s);
  if (!p.window) {
    ShowPlayerError("Error creating window.", "Windows");
    return 1;
  }
  // Without a device the movies play silent by the frame clock.
  SelectSoundSystem(s.useWaveOut ? WaveOutSoundSystem : DirectSoundSystem, 0);
  if (s.modeWidth) SetDisplayModeSettings(s.modeWidth, s.modeHeight, s.modeDepth);

  StartPlaylist(&p.playlist, command, &s);
  p.movieLoops = s.movieLoops;
  if (!OpenNextMovie()) return 1;
  return RunMainLoop();
}
