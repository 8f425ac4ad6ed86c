// Helpers of the mixer's tests: input movies made by the movie writer (and a revision "h" movie
// made by the decoder tests' fixture writer), movies split into their sound packets and video,
// sound tracks from the sox and espeak-ng material, and a callback that records what the mixer
// reports.
#pragma once
#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "codec/video/movie_format.h"
#include "encoder/mixer/mixer.h"
#include "tests/encoder/writer/writer_fixture.h"

// A folder of its own under mixer-work, emptied first (every .ziv left there is checked as a movie
// by mixer_check.py).
std::string MixFolder(const char* name);

// The input movie: 30 frames of 64 x 48 at 25 a second, keyframes every 8, two tracks (id 1: a
// tone at 22050 Hz, DCT coding; id 2: speech at 11025 Hz, real-FFT coding), written once per
// process to mixer-work/input.ziv.
const std::string& InputMovieName();
const std::vector<uint8_t>& InputMovie();
// The same pictures as revision "h" (the fixture writer's random planes) with one track (id 1).
const std::string& RevisionHMovieName();

// A movie cut into its pieces: per frame, each track's whole AudioPacket and the video part.
struct MoviePieces {
  bool ok = false;
  MovieInfo info;
  std::vector<uint8_t> bytes;  // keeps info's tables alive
  std::vector<std::vector<std::vector<uint8_t>>> packets;
  std::vector<std::vector<uint8_t>> video;
  std::vector<uint32_t> decodedTotal;  // per track, the decoded sizes of all its packets
};
MoviePieces SplitMovie(const std::vector<uint8_t>& bytes);

// PCM of a WAV of the mixer's material, served through a MemoryTrack.
struct MixSound {
  std::string wav;
  uint32_t rate = 0, channels = 0;
  MemoryTrack track;
};
// Loads mixer_material/NAME (false when it cannot be read).
bool LoadMixSound(const char* name, MixSound* s);
// A descriptor of the sound (compression 4), or one without a callback when s is null.
ZivoTrackDesc MixDesc(uint32_t id, MixSound* s);
uint64_t AskedBytes(const MixSound& s);

// What the mixer reported: errors, and the progress record of every progress call.
struct MixLog {
  std::vector<std::string> errors;
  std::vector<MixProgress> progress;
  std::vector<const void*> progressRecords;  // the record's address, call by call
  uint32_t stopAtFrame = 0xFFFFFFFFu;
};
void UseMixLog(MixLog* log);
uint32_t QELAPI MixLogCallback(uint32_t kind, void* handle, const char* text);

// MixMovie with the index's limit unless one is given.
uint32_t Mix(const std::string& input, const std::string& output, uint32_t offset,
             uint32_t rateNumerator, uint32_t rateDenominator, int32_t delay,
             std::vector<ZivoTrackDesc>* descs, uint64_t limit = 0);
