// Helpers of the movie writer's tests: sound tracks served from memory, a callback that records
// what the library reports, movies encoded through the exports with every reconstruction kept,
// and movies (or copies of temporary files) decoded again by the decoder runtime.
#pragma once
#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "codec/video/movie_format.h"
#include "encoder/writer/zivomake_record.h"
#include "include/zivomake.h"
#include "tests/encoder/video/video_encode_fixture.h"

// A folder of its own for each test, under the test's working folder; emptied first.
std::string WorkFolder(const char* name);
bool FileExists(const std::string& name);
// Removes a file a test left that is not a movie (every .ziv left is checked as one).
void RemoveFile(const std::string& name);
std::vector<uint8_t> ReadFileBytes(const std::string& name);
bool WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes);

// 16-bit PCM served by the read callback. It delivers at most `limit` bytes in all (then reads
// come back short) and may sleep in its first calls, to keep a frame write busy.
struct MemoryTrack {
  std::vector<uint8_t> pcm;
  size_t at = 0;
  size_t limit = SIZE_MAX;
  uint32_t sleepMs = 0;          // on each of the first sleepCalls calls
  uint32_t sleepCalls = 0xFFFFFFFFu;
  std::atomic<uint32_t> calls{0};
  std::vector<uint32_t> asked;  // the byte count of every call
  void* handle = nullptr;       // what the last call got as its first argument
  uint32_t overstate = 0;       // claims this many bytes more than it delivered
};
uint32_t QELAPI ReadMemoryTrack(void* handle, uintptr_t user, void* buffer, uint32_t bytes);
ZivoTrackDesc MemoryTrackDesc(MemoryTrack* t, uint32_t id, uint32_t rate, uint32_t channels,
                              uint32_t compression);
// A tone of the given frequency and length, mono or stereo.
std::vector<uint8_t> TonePcm(uint32_t rate, uint32_t channels, uint32_t samples, double hz);

// What the library reported. One log is current at a time (callbacks carry no context).
struct CallbackLog {
  std::vector<std::string> errors;
  std::vector<uint32_t> progressFrames;  // the progress frame of every "Compressing" report
  std::vector<std::string> stages;       // every other progress text
  uint32_t cancelAtFrame = 0xFFFFFFFFu;  // answer nonzero when this frame's compression starts
};
void UseLog(CallbackLog* log);
uint32_t QELAPI LogCallback(uint32_t kind, void* handle, const char* text);

// Gives the clip's pixels an alpha that varies across the picture and from frame to frame.
void AddAlphaRamp(BgraClip* clip);

// The encoder's reconstruction of each frame, cropped to the picture as zivodump writes it:
// Y, then Cb, then Cr (128 for a grey movie); and the alpha plane when the movie has one.
struct Reconstruction {
  VideoGeometry g;
  bool grey = false, alpha = false;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<std::vector<uint8_t>> alphaFrames;
  std::vector<uint32_t> written;  // frame numbers in the order the observer saw them
};
void ObserveReconstruction(ZivoMakeHandle* h, Reconstruction* rec);

struct EncodeSpec {
  std::string output;
  uint32_t key = 0, settings = 0, rateNum = 25, rateDen = 1;
  int32_t lookahead = 4;
  uint32_t target = 2000, maximum = 6000;
  std::vector<ZivoTrackDesc> tracks;
  uint32_t declared = 0;  // 0: the clip's frame count
};
// Encodes the clip through the exports; returns ZivoMakeClose's result (0 when ZivoMake failed).
uint64_t EncodeClip(const EncodeSpec& spec, const BgraClip& clip, Reconstruction* rec);

// A movie decoded by the runtime from its bytes: each frame as zivodump would write it, and the
// alpha planes.
struct DecodedMovie {
  bool opened = false;
  std::string error;
  MovieInfo info;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<std::vector<uint8_t>> alphaFrames;
  uint32_t damaged = 0;
};
DecodedMovie DecodeMovieBytes(const std::vector<uint8_t>& bytes);

// The movie's header and tables as read by the format module; false when it refuses them.
bool ReadMovieInfo(const std::vector<uint8_t>& bytes, MovieInfo* info);
// The AudioPackets of frame k (from 1): their decoded sizes, 0 for a zero word.
std::vector<uint32_t> FrameAudioSizes(const std::vector<uint8_t>& bytes, const MovieInfo& info,
                                      uint32_t frame);
