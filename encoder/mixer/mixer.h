// The sound-track mixer: a movie copied frame by frame into a new file while its sound tracks are
// kept, dropped, replaced or added. Its pieces, in the order the data flows: the input read and
// checked (mix_input.cpp), the output's track slots and the silence before new sound
// (mix_tracks.cpp), the frame copy and the final header (mix_copy.cpp).
//
// The input is outside data: its counts, index and length words are checked before anything is
// allocated or copied on them, and a movie that does not hold together is refused with a text,
// never copied as far as it goes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/video/movie_format.h"
#include "encoder/writer/track_state.h"
#include "include/qelutil.h"
#include "include/zivomake.h"

#if defined(_WIN32) && !defined(_WIN64)
// The record hosts read in their callbacks (32-bit Windows).
static_assert(sizeof(MixProgress) == 8 && offsetof(MixProgress, bytes) == 4,
              "the progress record is two 32-bit fields");
#endif

// ---- The input (mix_input.cpp) ---------------------------------------------------------------

extern const char kMixOpenText[];
extern const char kMixNotZivoText[];

struct MixInput {
  QelFileHandle* file;
  uint64_t base;          // where the movie's header lies in the file; index entries count from it
  MovieInfo info;         // header (the rate in use already put in) and tables, checked
  uint8_t* tables;        // the three track tables and the index as read
  uint32_t largestFrame;  // the largest frame packet, measured on the index
};

// Opens the input and reads and checks its header, tables and index, with the rate in use
// (rateNumerator and rateDenominator when both are nonzero, else the movie's own). Null when the
// movie can be copied, with the file positioned at its first frame; else the text to report, with
// nothing left open or allocated.
const char* OpenMixInput(const char* name, uint32_t headerOffset, uint32_t rateNumerator,
                         uint32_t rateDenominator, MixInput* in);
void CloseMixInput(MixInput* in);

// Where each input track's AudioPacket lies in a frame packet, and where the video starts.
struct MixFramePackets {
  uint32_t* start;   // per input track, offset in the packet
  uint32_t* bytes;   // per input track, the whole AudioPacket (its length word included)
  uint32_t video;    // offset of the video part
};
// False when a length word leaves the packet or breaks the 4-byte alignment packets keep.
bool FindFramePackets(const MixInput& in, const uint8_t* packet, uint32_t size,
                      MixFramePackets* out);

// ---- Track slots (mix_tracks.cpp) ------------------------------------------------------------

enum : uint32_t { kNoSlot = 0xFFFFFFFFu };

struct MixSlots {
  ZivoTrackState* tracks;  // the output's tracks: input tracks kept or replaced, then added ones
  uint32_t count;
  uint32_t* inputSlot;     // per input track: its output slot, or kNoSlot when dropped
  uint32_t* slotDesc;      // per slot: the descriptor that builds it, or kNoSlot when kept
  uint32_t inputTracks;
  uint32_t fromInput;      // slots 0 to fromInput - 1 are input tracks, the rest added
};

// Matches the descriptors with the input's tracks and decides every slot (tracks and slotDesc
// must have room for input tracks + descriptors, inputSlot for the input tracks, used for the
// descriptors: set for each descriptor the mix uses). Null when every new track can be written,
// else why not (into text).
const char* PlanMixSlots(const MovieInfo& info, const ZivoTrackDesc* descs, uint32_t descCount,
                         uint8_t* used, MixSlots* slots, char* text, uint32_t size);

// Builds the slots planned: kept ones from the input's tables, new ones from their descriptors
// for the movie's frames at the rate in use, with the silence of the delay before their sound.
// False when an audio encoder could not be allocated; FreeMixSlots frees what was built either
// way.
bool BuildMixSlots(const MovieInfo& info, const ZivoTrackDesc* descs, int32_t delay,
                   MixSlots* slots);
void FreeMixSlots(MixSlots* slots);
// The mark callers look for: every descriptor used gets its rate set to 0.
void MarkMixDescriptors(ZivoTrackDesc* descs, const uint8_t* used, uint32_t descCount);

// The zero bytes before a new track's sound: delay d > 0 gives d - 1 frames' worth, d < 0 gives
// -d milliseconds, rounded down to whole 4 bytes.
uint32_t MixSilenceBytes(uint32_t bytesPerSecond, int32_t delay, uint32_t rateNumerator,
                         uint32_t rateDenominator);

// ---- The copy (mix_copy.cpp) -----------------------------------------------------------------

struct MixRequest {
  const char* input;
  const char* output;
  uint32_t headerOffset;
  uint32_t rateNumerator, rateDenominator;
  int32_t delay;
  uint32_t descCount;
  ZivoTrackDesc* descs;
  ZivoMakeCallback callback;
  uint64_t fileLimit;  // the last offset a frame may end at (tests lower it)
};

// ZivoMix with the limit given; ZivoMix passes the index's own.
uint32_t MixMovie(const MixRequest& r);
