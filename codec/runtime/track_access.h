// Track access: what the media readers of the utility library need around the decoder beyond what
// the player uses. Choosing the sound tracks of the next open, a whole decoded frame in one
// conversion, key frames and seeking, a track's format and id, one sound track's packets decoded
// on their own into PCM, and video decoding switched off for sound-only use. Internal to qelutil.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct MovieHandle;
struct AudioDecoder;

// One sound track decoded apart from playback. 28 bytes in the 32-bit build.
struct SoundTrackReader {
  uint32_t rate;
  uint32_t bits;           // 8 or 16
  uint32_t channels;       // 1 or 2
  uint32_t largestPacket;  // the most bytes ReadSoundTrack writes for one frame
  MovieHandle* movie;
  AudioDecoder* decoder;
  uint32_t track;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SoundTrackReader) == 28, "SoundTrackReader is 28 bytes");
#endif

// FindKeyFrame modes: the low 7 bits choose the direction; bit 7 looks past frame n itself.
enum : uint32_t {
  KeyFramePrevious = 0,
  KeyFrameNext = 1,
  KeyFrameNearest = 2,
  KeyFrameNotThis = 0x80,
};
// SeekToFrame flags.
enum : uint32_t {
  SeekDirect = 1,     // frame n is decoded from wherever the movie is (no key frame search)
  SeekNoPreRoll = 2,  // no second of sound decoded ahead of frame n
};

// Sets the next open's track list to the first min(count, 8) ids; 0 means no sound. Returns the
// count used. Takes effect with the OpenTrackList flag.
uint32_t SelectSoundTracks(uint32_t count, const uint32_t* ids);

// ConvertToBuffer over the whole picture (0, 0, display width, display height).
int32_t ConvertWholeFrame(MovieHandle* m, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                          uint32_t dx, uint32_t dy, uint32_t copyFlags);

// A key frame at, before, after or nearest frame n; 0 when there is none. Frame 1 always counts as
// a key frame, whatever its index entry says (a seek never goes to frame 0).
uint32_t FindKeyFrame(const MovieHandle* m, uint32_t n, uint32_t mode);
// Makes frame n (1 to the frame count; 0 means 1) current and decoded, so that it shows what
// sequential decoding shows. With SeekDirect and SeekNoPreRoll together the movie only moves to
// frame n, undecoded.
void SeekToFrame(MovieHandle* m, uint32_t n, uint32_t flags);

uint32_t GetTrackFormat(const MovieHandle* m, uint32_t track);
uint32_t GetTrackId(const MovieHandle* m, uint32_t track);

// Null for a track without coded sound, a track index out of range, or no memory.
SoundTrackReader* OpenSoundTrack(MovieHandle* m, uint32_t track);
void CloseSoundTrack(SoundTrackReader* r);
// Decodes the track's packet of the current frame into buffer, which holds largestPacket bytes.
// Returns the bytes written: 0 when the frame has no sound for the track or its packet is damaged.
uint32_t ReadSoundTrack(SoundTrackReader* r, uint8_t* buffer);
// Forgets what the decoder kept from the previous packet (its cross-fade tail), as after a seek.
void RestartSoundTrack(SoundTrackReader* r);

// 0 or 1: DecodeFrame decodes the planes only while it is 1. Returns the value.
int SetVideoDecoding(MovieHandle* m, int on);
