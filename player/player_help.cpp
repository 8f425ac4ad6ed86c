// The help text: shown when the command holds an unknown or malformed switch, or no name.
#include <stdio.h>

#include "player/player_settings.h"

// Builds the help text from a table of switches on the first request and returns the same buffer
// on later ones. The header with the version is written first, then one line for each table row,
// all into a fixed static buffer with a running length that guards its end. To change what users
// read, edit the table; the loop only lays it out.
const char kHelpTitle[] = "Zivo Video Player Help";

namespace {

// One line of the text: a switch form and its description, or (form null) a continuation of the
// description above.  "/!" and "/#" are for the suite's own programs and are not listed.
struct HelpLine {
  // Null marks a continuation, which is printed after a tab alone so that it lines up under the
  // description above.
  const char* form;
  const char* text;
};

// Rows print in this order, so a continuation must directly follow the switch it belongs to. Some
// descriptions hold codes that are added together: by the /D rows, 640x480 (8) in 32-bit color
// (200) is /D208.
const HelpLine kHelpLines[] = {
    {"/P", "- Preload the entire Zivo video into memory."},
    {"/L##", "- Loop the animation (just/L for infinite)."},
    {"/F#.#", "- Use this frame rate (just /F for fast)."},
    {"/T##", "- Play the specified sound track."},
    {"/Z", "- Use waveOut instead of DirectSound for audio output."},
    {"/S", "- Show the playback summary when finished."},
    {"/X##", "- Specifies the X coordinate of the playback."},
    {"/Y##", "- Specifies the Y coordinate of the playback."},
    {"/W#.#", "- Stretch to this width in pixels (can be slow). Use negative numbers for"},
    {nullptr, "scaling (i.e. for 2x, use '/w-2').  For full screen, use -1 ('/w-1')."},
    {"/H#.#", "- Stretch to this height in pixels (can be slow)."},
    {"/R", "- Fill the screen with a black background."},
    {"/C", "- Hide the cursor when in the Zivo window."},
    {"/M##", "- Simulate this read speed (in bytes/second)."},
    {"/E##", "- Specified the amount of memory for read buffering."},
    {"/G", "- Don't load the read buffer when opening the Zivo (faster opening)."},
    {"/K", "- Do not use multi-threaded device reading."},
    {"/U##", "- Disable controls: 1=pause, 2=skip, 4=quit."},
    {"/N", "- Never skip frames when falling behind."},
    {"/Q", "- Show run-time playback statistics."},
    {"/J", "- Don't pause the video when the focus is lost."},
    {"/I#", "- Window style: 0=normal, 1=no caption, 2=nothing.  Add 100 for always-on-top."},
    {"/D##", "- Display resolution: 1=320x200, 2=320x240, 3=320x400, 4=400x300, 5=480x360,"},
    {nullptr, "6=512x384, 7=640x400, 8=640x480, 9=800x600, 10=960x720, 11=1024x768,"},
    {nullptr, "12=1152x864, 13=1280x1024. To set the color depth, add: 0 for 16-bit,"},
    {nullptr, "100 for 24-bit, 200 for 32-bit, 300 for 8-bit, 400 for at least"},
    {nullptr, "high-color (16, 32, then 24), 500 to try true-color (32, 24, then 16),"},
    {nullptr, "and 600 for true-color only (32, then 24)."},
    {"/B##", "- Blitting style: 0=Automatic, 1=DirectDraw primary display (best quality,"},
    {nullptr, "very fast), 2=DIBSection (best quality, most compatible), 3=YV12 overlay,"},
    {nullptr, "4=YUY2 overlay, 5=UYVY overlay, 6=YV12 off-screen, 7=YUY2 off-screen,"},
    {nullptr, "8=UYVY off-screen, 9=DirectDraw RGB video memory off-screen,"},
    {nullptr, "10=DirectDraw RGB system memory off-screen."},
};

// Comfortably above the text's length; a test checks that the last line is present.
char g_helpText[4096];

}  // namespace

// The pointer is to static storage: it stays valid while the program runs and must not be freed.
const char* PlayerHelpText() {
  // A first byte other than zero means the text is already built; static storage starts out
  // zeroed.
  if (g_helpText[0]) return g_helpText;
  size_t used = (size_t)snprintf(g_helpText, sizeof(g_helpText),
                                 "Zivo Video Player %s\n"
                                 "  SYNTAX: ZivoPlay <Zivo1 Zivo2 ...> [/Switches]:\n",
                                 kPlayerVersion);
  for (const HelpLine& line : kHelpLines) {
    // snprintf returns the length the full text would need, not what it stored, so used can pass
    // the buffer size after a cut line. Without this test, the size minus used would wrap to a
    // huge value and the next line would be written outside the buffer. With 4090 bytes used and a
    // 20-byte line, used becomes 4110 and the loop stops.
    if (used >= sizeof(g_helpText)) break;
    int n = line.form ? snprintf(g_helpText + used, sizeof(g_helpText) - used, "  %s\t%s\n",
                                 line.form, line.text)
                      : snprintf(g_helpText + used, sizeof(g_helpText) - used, "\t%s\n",
                                 line.text);
    // A negative result is an output error; added to used as size_t, it would wreck the length.
    if (n < 0) break;
    used += (size_t)n;
  }
  return g_helpText;
}
