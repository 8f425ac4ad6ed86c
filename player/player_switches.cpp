// The player's switches, read in a fixed order; each one found is cut from the command buffer,
// so whatever is left afterwards is the playlist (or, with a "/" left, a command to refuse).
#include <string.h>

#include "codec/video/open_flags.h"
#include "display/buffer_flags.h"
#include "player/command_words.h"
#include "player/player_settings.h"
#include "util/text.h"

namespace {

// "/D" value mod 100: the display resolution.  Index 0 and anything beyond the table change no
// mode (0 is also the switch's default).
struct DisplayResolution {
  uint32_t width, height;
};
const DisplayResolution kDisplayResolutions[] = {
    {0, 0},     {320, 200},  {320, 240}, {320, 400}, {400, 300},  {480, 360},   {512, 384},
    {640, 400}, {640, 480},  {800, 600}, {960, 720}, {1024, 768}, {1152, 864}, {1280, 1024},
};
constexpr int32_t kResolutionCount =
    (int32_t)(sizeof(kDisplayResolutions) / sizeof(kDisplayResolutions[0]));

// "/D" value / 100: the BlitBuffer's depth code (bits, or 1, 2, 3 for its lists of depths to
// try).  A code beyond the table changes no mode rather than guessing a depth.
const uint32_t kDisplayDepthCodes[] = {16, 24, 32, 8, 1, 2, 3};
constexpr int32_t kDepthCount = (int32_t)(sizeof(kDisplayDepthCodes) / sizeof(kDisplayDepthCodes[0]));

// "/I" value mod 100: 0 normal, 1 no caption, 2 nothing; other values act as 1.
uint32_t WindowStyleOf(int32_t value) {
  int32_t style = value % 100;
  return (style == 0 || style == 2) ? (uint32_t)style : 1;
}

// A number switch taken, or false when there is none of the number form.  The length of the
// buffer tells whether a switch was cut, so no value needs to serve as "absent".
bool TakeNumber(char* buffer, int key, int32_t* value) {
  size_t before = strlen(buffer);
  int32_t v = GetSwitchNum(buffer, key, 0);
  if (strlen(buffer) == before) return false;
  *value = v;
  return true;
}

bool TakeFraction(char* buffer, int key, int32_t* num, int32_t* den) {
  size_t before = strlen(buffer);
  int32_t n, d;
  GetSwitchFractional(buffer, key, &n, &d, 0, 0);
  if (strlen(buffer) == before) return false;
  *num = n;
  *den = d;
  return true;
}

int32_t NumberOr(char* buffer, int key, int32_t def) {
  int32_t v = def;
  TakeNumber(buffer, key, &v);
  return v;
}

void ReadDisplayMode(int32_t value, PlayerSettings* s) {
  if (value <= 0) return;
  int32_t resolution = value % 100, depth = value / 100;
  if (resolution >= kResolutionCount || resolution == 0 || depth >= kDepthCount) return;
  const DisplayResolution& r = kDisplayResolutions[resolution];
  s->bufferFlags |= kBufferChangeMode;
  s->modeWidth = s->screenWidth = r.width;
  s->modeHeight = s->screenHeight = r.height;
  s->modeDepth = kDisplayDepthCodes[depth];
}

// "/A": hundreds 1 ask for grey, the rest is the scale mode (8 and above force none).  A
// negative value asks for neither: its remainder would spill into bit 31 of the open flags.
void ReadDisplayOptions(int32_t value, PlayerSettings* s) {
  if (value < 0) return;
  if (value / 100 == 1) s->openFlags |= OpenGrey;
  uint32_t mode = (uint32_t)(value % 100);
  if (mode >= 8) mode = 7;
  s->openFlags |= mode << kOpenScaleShift;
}

// "/X", "/Y": a position far past any screen stops at kFarthestPosition, so that adding the
// window's frame and client offsets to it cannot leave the 32-bit range.
int32_t WindowCoordinate(int32_t value) {
  if (value > kFarthestPosition) return kFarthestPosition;
  if (value < -kFarthestPosition) return -kFarthestPosition;
  return value;
}

}  // namespace

void InitPlayerSettings(PlayerSettings* s, uint32_t screenWidth, uint32_t screenHeight) {
  memset(s, 0, sizeof(*s));
  s->movieLoops = 1;
  s->listLoops = 1;
  s->rateNumerator = s->rateDenominator = -1;
  s->readBufferSize = -1;
  s->x = s->y = kCentrePosition;
  s->screenWidth = screenWidth;
  s->screenHeight = screenHeight;
}

void ParsePlayerSwitches(char* buffer, PlayerSettings* s, const char* quickPlay) {
  RemoveMinusSwitches(buffer);
  if (GetSwitch(buffer, '!') && quickPlay)
    AppendWholeWords(buffer, kCommandBufferSize, quickPlay, kQuickPlayChars);

  // "/L" alone loops endlessly; the number form is tried first so that "/L5 /L" leaves a "/".
  int32_t loops;
  if (TakeNumber(buffer, 'L', &loops)) s->movieLoops = loops;
  else if (GetSwitch(buffer, 'L')) s->movieLoops = 0;

  s->parentWindow = (uint32_t)NumberOr(buffer, '#', 0);

  // "/F" alone: 0/0, as fast as possible.
  if (TakeFraction(buffer, 'F', &s->rateNumerator, &s->rateDenominator)) {
    s->openFlags |= OpenRateOverride;
  } else if (GetSwitch(buffer, 'F')) {
    s->rateNumerator = s->rateDenominator = 0;
    s->openFlags |= OpenRateOverride;
  }

  s->trackId = (uint32_t)NumberOr(buffer, 'T', 0);
  if (s->trackId) s->openFlags |= OpenTrackList;
  s->readSpeed = (uint32_t)NumberOr(buffer, 'M', 0);
  if (s->readSpeed) s->openFlags |= OpenSimulatedSpeed;
  s->readBufferSize = NumberOr(buffer, 'E', -1);
  if (s->readBufferSize != -1) s->openFlags |= OpenReadBufferSize;
  s->controlMask = (uint32_t)NumberOr(buffer, 'U', 0);

  int32_t style = NumberOr(buffer, 'I', 0);
  s->topmost = style / 100 != 0;
  s->windowStyle = WindowStyleOf(style);

  s->useWaveOut = GetSwitch(buffer, 'Z') != 0;
  s->showSummary = GetSwitch(buffer, 'S') != 0;
  s->showStats = GetSwitch(buffer, 'Q') != 0;
  s->keepPlayingUnfocused = GetSwitch(buffer, 'J') != 0;
  s->fullScreen = GetSwitch(buffer, 'R') != 0;
  if (s->fullScreen) s->windowStyle = 2;
  s->hideCursor = GetSwitch(buffer, 'C') != 0;
  if (GetSwitch(buffer, 'N')) s->openFlags |= OpenNeverSkip;
  if (GetSwitch(buffer, 'G')) s->openFlags |= OpenNoFill;
  if (GetSwitch(buffer, 'P')) s->openFlags |= OpenPreload;
  if (GetSwitch(buffer, 'K')) s->openFlags |= OpenNoReadingThread;

  ReadDisplayOptions(NumberOr(buffer, 'A', 0), s);
  s->x = WindowCoordinate(NumberOr(buffer, 'X', kCentrePosition));
  s->y = WindowCoordinate(NumberOr(buffer, 'Y', kCentrePosition));
  TakeFraction(buffer, 'W', &s->widthNumerator, &s->widthDenominator);
  TakeFraction(buffer, 'H', &s->heightNumerator, &s->heightDenominator);
  ReadDisplayMode(NumberOr(buffer, 'D', 0), s);
  // Only the style bits: a negative or oversized value must not turn on the mode change or the
  // stretch requests.
  s->bufferFlags |= (uint32_t)NumberOr(buffer, 'B', 0) & kBufferStyleMask;
}
