// One sound track of a movie being written: what its descriptor asked for, the running totals of
// PCM taken and coded bytes written, how much sound is still due, and its audio encoder. The movie
// writer and the sound-track mixer both build tracks from descriptors and write their packets with
// WriteAudioPacket.
//
// Sound runs ahead of the picture by a lead of three quarters of a second (counted at two bytes a
// sample): frame c's packet carries the PCM that keeps the track's total at the sound due for c
// frames plus that lead. A read callback that delivers less than it was asked ends the track:
// that window is padded with silence (as far as the movie still wants sound), what the encoder
// still holds of it is coded, and the callback is not asked again.
#pragma once
#include <stdint.h>

#include "encoder/audio/audio_encoder.h"
#include "include/qelutil.h"
#include "include/zivomake.h"

struct ZivoTrackState {
  uint32_t id;
  uint32_t rate;
  uint32_t bits;            // 16 or 8 (8 only halves the PCM count in the running ratio)
  uint32_t channels;        // 1 or 2
  uint64_t pcmIn;           // PCM bytes taken (halved for 8-bit tracks); 45 at open
  uint64_t bytesOut;        // coded bytes written; 10 at open
  uint32_t format;          // the track format word of the movie's second track table
  uint32_t largestPacket;   // the largest decoded size of any packet (first track table)
  uint32_t lead;            // PCM bytes the sound runs ahead of the picture
  uint32_t bytesPerSecond;  // at two bytes a sample
  // 64-bit so that long movies do not wrap (2^32 bytes is under seven hours of CD sound).
  uint64_t remaining;       // PCM bytes still due for the whole movie
  uint64_t consumed;        // PCM bytes taken into packets so far
  uint32_t quality;
  AudioEncoder* encoder;
  uint8_t* packed;          // one coded audio frame
  uint32_t packedCapacity;
  uint32_t silence;         // zero bytes the mixer delivers before the caller's sound
  uint32_t ended;           // a read came back short: the callback is not asked again
  uintptr_t userData;
  uintptr_t savedUserData;  // the caller's, when the mixer interposes its own callback
  TrackReadCallback read;
  TrackReadCallback savedRead;
};

// a x mul / div with a 64-bit product and quotient (saturating; div must not be 0).
uint64_t ScaleBytes(uint64_t a, uint32_t mul, uint32_t div);

// The track format word: rate, 16-bit, stereo and the coding variant bits.
uint32_t TrackFormatWord(const ZivoTrackDesc& d);

// Null when a movie can hold the descriptor's sound, else why not (its rate must fit the format's
// 16-bit field and the coder's bands). number counts tracks from 1, for the text.
const char* TrackDescProblem(const ZivoTrackDesc& d, uint32_t number, char* text, uint32_t size);

// Fills the state from the descriptor for a movie of declaredFrames frames at the given rate
// (rateNumerator not 0); false when the audio encoder or its buffer could not be allocated, with
// nothing left allocated.
bool InitTrackState(const ZivoTrackDesc& d, ZivoTrackState* s, uint32_t declaredFrames,
                    uint32_t rateNumerator, uint32_t rateDenominator);
void FreeTrackState(ZivoTrackState* s);

// The most bytes WriteAudioPacket can write for frame c.
uint64_t AudioPacketBound(const ZivoTrackState& s, uint32_t frame, uint32_t rateNumerator,
                          uint32_t rateDenominator);

// Writes the track's AudioPacket for frame c (the frames already written) at the file's position:
// the length word, and, unless the sound is already ahead, the decoded-size word and the coded
// frames. handleArg is what the read callback gets first. False when a frame could not be coded.
bool WriteAudioPacket(QelFileHandle* file, ZivoTrackState* s, uint32_t frame,
                      uint32_t rateNumerator, void* handleArg, uint32_t rateDenominator);
