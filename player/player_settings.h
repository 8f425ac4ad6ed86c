// The player's settings and the portable half of its command handling: assembling the command
// buffer, reading the switches, the shown-size rule, the playlist and the names it holds, the
// update check's date rule and the summary and statistics texts.  Everything here is plain data
// and functions over it, so the rules are tested natively; the window, the message loop and the
// message boxes that use them are Win32 code beside this file.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The command buffer and the part of it string resource 1 may fill.
constexpr size_t kCommandBufferSize = 1024;
constexpr size_t kStoredCommandChars = 511;   // the resource is read with room for 511 characters
constexpr size_t kQuickPlayChars = 256;       // "/!" appends at most this much from WIN.INI
constexpr int32_t kCentrePosition = -3000;    // "/X", "/Y": centre the window
constexpr int32_t kFarthestPosition = 1 << 24;  // "/X", "/Y" beyond this stop there

struct PlayerSettings {
  int32_t movieLoops;                 // "/L": plays per movie; 0 endless
  int32_t listLoops;                  // passes over the playlist; 1 at start
  uint32_t parentWindow;              // "/#"
  int32_t rateNumerator, rateDenominator;   // "/F"; -1 each: none
  uint32_t trackId;                   // "/T"; 0 none
  uint32_t readSpeed;                 // "/M" bytes per second; 0 none
  int32_t readBufferSize;             // "/E"; -1 none
  uint32_t controlMask;               // "/U": 1 pause, 2 skip, 4 quit disabled
  bool topmost;                       // "/I" hundreds
  uint32_t windowStyle;               // "/I" mod 100 mapped to 0, 1 or 2 ("/R" forces 2)
  bool useWaveOut, showSummary, showStats, keepPlayingUnfocused, fullScreen, hideCursor;
  uint32_t openFlags;                 // OpenFlags being built
  uint32_t bufferFlags;               // BufferFlags being built ("/B", "/D", stretch bits)
  int32_t x, y;                       // window position; kCentrePosition centres
  int32_t widthNumerator, widthDenominator;     // "/W"; 0 none
  int32_t heightNumerator, heightDenominator;   // "/H"; 0 none
  uint32_t screenWidth, screenHeight; // the system's, or the display mode's with "/D"
  uint32_t modeWidth, modeHeight;     // "/D" resolution; 0 when no mode change
  uint32_t modeDepth;                 // the BlitBuffer's depth code (16, 24, 32, 8, 1, 2, 3)
};

// Settings before any switch is read, for a screen of the given size.
void InitPlayerSettings(PlayerSettings* s, uint32_t screenWidth, uint32_t screenHeight);

// Fills `buffer` (kCommandBufferSize bytes): the stored text cut at its first "~" and at
// kStoredCommandChars - 1 characters, then the real command line directly behind it, cut cleanly
// at the buffer's end however long it is: only the whole words that fit are kept (the cut falls
// on a blank outside double quotes).
void AssembleCommandBuffer(char* buffer, const char* storedText, const char* realCommandLine);

// RemoveMinusSwitches, then every switch in the documented order, each cut from the buffer.
// `quickPlay` is the WIN.INI ZivoQuickPlay value that "/!" appends (may be null or empty; at most
// kQuickPlayChars of it, whole words only).  `buffer` is the kCommandBufferSize-byte buffer.
// Afterwards a "/" left in the buffer or an empty buffer means the help text is shown.
void ParsePlayerSwitches(char* buffer, PlayerSettings* s, const char* quickPlay);
bool CommandNeedsHelp(const char* buffer);   // "/" left, or nothing but blanks

// The shown size along one axis, adding the stretch bits (base x 1, 2, 4 or 8) to bufferFlags.
uint32_t StretchFactor(int32_t requestNumerator, uint32_t stretchBase, uint32_t* bufferFlags,
                       int32_t requestDenominator, uint32_t movieSize, uint32_t screenSize);

// The shown size of a movie and the exact-doubling rule: when the movie's scale mode is 0 and the
// shown size doubles one or both axes exactly, the stretch bits are dropped and the scale mode
// (1, 3 or 4) is returned in *scaleMode with the display size doubled; otherwise *scaleMode is
// left alone.
struct ShownSize {
  uint32_t width, height;
};
ShownSize ShownSizeForMovie(const PlayerSettings* s, uint32_t* bufferFlags,
                            uint32_t movieWidth, uint32_t movieHeight, uint32_t* scaleMode,
                            uint32_t* displayWidth, uint32_t* displayHeight);

// The playlist: the names left in the command buffer after the switches, and a kept copy for
// further passes.
struct Playlist {
  char names[kCommandBufferSize];     // names still to play
  char kept[kCommandBufferSize];      // the whole list, restored for each pass
  bool isList;                        // more than one name: list loops take "/L"
};
// Keeps the buffer as the playlist and applies the list rule to the loop counts.
void StartPlaylist(Playlist* p, const char* buffer, PlayerSettings* s);
// Takes the next name (double quotes may hold blanks); false when none is left.  A name buffer
// of kCommandBufferSize bytes holds any name.
bool TakeNextName(Playlist* p, char* name, size_t nameSize);
bool NamesRemain(const Playlist* p);
// End of the list: one pass fewer; true (and the kept list restored) while passes remain.
bool NextPass(Playlist* p, PlayerSettings* s);

// What a playlist name asks to open.
enum NameKind { NameOwnProgram, NameFileAtOffset, NameMovieFile };
struct MovieName {
  NameKind kind;
  char path[kCommandBufferSize];      // the file to open (empty for NameOwnProgram)
  uint64_t offset;                    // the movie's offset inside that file
};
// ":offset" (own program file), "file|offset", or a movie name (".ziv" added without extension).
// False for an offset that is not a decimal number (or beyond a 64-bit file position), and for a
// name that would not fit `path` whole; the caller then reports the open as failed.
bool ParseMovieName(const char* name, MovieName* out);

// Update check: the dates are "%04i-%02i-%02i" texts compared as texts.
struct CalendarDate {
  int year, month, day;
};
void FormatCheckDate(char* out, size_t outSize, CalendarDate d);
CalendarDate TwoMonthsBefore(CalendarDate d);
CalendarDate WeekBefore(CalendarDate d);
// True when the question is asked today, given the build date and the stored date (or null).
bool UpdateQuestionDue(CalendarDate today, const char* buildDate, const char* lastCheckDate);

// The player's build date, version and the page address; the site is a setting (WIN.INI
// "Qelsuite" / "ZivoSite", with the default below).
extern const char kPlayerBuildDate[];      // "2002-09-09"
extern const char kPlayerVersion[];        // "1.5k"
extern const char kDefaultSiteAddress[];
constexpr size_t kMaxSiteAddressChars = 200;
constexpr size_t kPageAddressSize = 256;   // holds either page address of any usable site
// The site when it is a plain "http://" or "https://" address without blanks, quotes, "?" or
// "#" and at most kMaxSiteAddressChars long, else kDefaultSiteAddress (also for null).
const char* UsableSiteAddress(const char* site);
void FormatVersionPage(char* out, size_t outSize, const char* site);
void FormatVersionPageOf(char* out, size_t outSize, const char* site, const char* version);
void FormatHomePage(char* out, size_t outSize, const char* site);   // end-clip click

// Texts of the help box, the statistics line and the summary.
extern const char kHelpTitle[];            // "Zivo Video Player Help"
const char* PlayerHelpText();
struct PlaybackSummary;
struct RealtimeStats;
struct SummaryExtras {                     // what the summary needs beyond the decoder's record
  const char* blitStyle;                   // DescribeBlitBuffer's text
  uint32_t screenWidth, screenHeight, screenBits;
};
// False (and an empty text) when no frame was decoded.
bool FormatSummary(char* out, size_t outSize, const PlaybackSummary* s, const SummaryExtras* x);
void FormatStatsLine(char* out, size_t outSize, const RealtimeStats* r);
