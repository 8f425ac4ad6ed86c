/*
 * Supplies the mixer tests with input movies, sounds, descriptors and a way to take a movie apart
 * again. The input movies are made on first use and their names kept for the rest of the process;
 * an empty name means that making one failed. A test loads sounds, turns them into descriptors,
 * sets a log with UseMixLog and calls Mix, whose callback writes errors and progress into that
 * log. SplitMovie then cuts input and output into packets and video for comparison. The log
 * pointer and the cached names are plain statics without locking.
 */
#include "tests/encoder/mixer/mixer_fixture.h"

#include <string.h>

#include <filesystem>

#include "encoder/writer/zivomake_record.h"
#include "tests/codec/runtime/runtime_fixture.h"
#include "tests/encoder/audio/audio_wav.h"

namespace {

// Borrowed from the test that set it. While it is null the callback drops what it is told.
MixLog* g_mixLog = nullptr;

// MixFolder empties the folder it is asked for, so it may run only once here. A second run would
// delete the input movie made first.
std::string MakeFolder() {
  static std::string dir;
  if (dir.empty()) dir = MixFolder("inputs");
  return dir;
}

}  // namespace

// Starts from an empty folder, so files of an earlier run can't satisfy a check. Errors are
// swallowed into ec and show up only when the caller fails to write there.
std::string MixFolder(const char* name) {
  std::string dir = std::string("mixer-work/") + name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

bool LoadMixSound(const char* name, MixSound* s) {
  WavSound w;
  s->wav = std::string("mixer_material/") + name;
  if (!ReadWav(s->wav, &w) || w.samples.empty()) return false;
  s->rate = w.rate;
  s->channels = w.channels;
  s->track.pcm.assign((const uint8_t*)w.samples.data(),
                      (const uint8_t*)w.samples.data() + 2 * w.samples.size());
  return true;
}

// Without a sound the descriptor has no read callback, which asks for the track to be dropped. Its
// rate is still set, because the mixer marks a used descriptor with a rate of 0 and the tests look
// for that change. With a sound, the descriptor is built on a pointer to s->track, so s has to
// stay in place until the mix is done.
ZivoTrackDesc MixDesc(uint32_t id, MixSound* s) {
  if (!s) {
    ZivoTrackDesc d = {};
    d.id = id;
    d.rate = 22050;
    return d;
  }
  return MemoryTrackDesc(&s->track, id, s->rate, s->channels, 4);
}

uint64_t AskedBytes(const MixSound& s) {
  uint64_t sum = 0;
  for (uint32_t a : s.track.asked) sum += a;
  return sum;
}

// The name is set only after the encoder reports 0. After a failure it stays empty, and the next
// call tries again.
const std::string& InputMovieName() {
  static std::string name;
  if (!name.empty()) return name;
  std::string out = MakeFolder() + "/input.ziv";
  MixSound tone, speech;
  if (!LoadMixSound("tone_22050_1.wav", &tone) || !LoadMixSound("speech_11025_1.wav", &speech))
    return name;
  EncodeSpec spec;
  spec.output = out;
  spec.key = 8;
  spec.target = 1500;
  spec.maximum = 4500;
  spec.tracks.push_back(MemoryTrackDesc(&tone.track, 1, tone.rate, tone.channels, 4));
  spec.tracks.push_back(MemoryTrackDesc(&speech.track, 2, speech.rate, speech.channels, 104));
  BgraClip clip = CartoonClip(64, 48, 30, 7);
  // A picture this small is quicker on one thread than with a worker per processor.
  ZivoMakeSetMaxCPUs(1);
  if (EncodeClip(spec, clip, nullptr) != 0) name = out;
  return name;
}

const std::vector<uint8_t>& InputMovie() {
  static std::vector<uint8_t> bytes;
  if (bytes.empty() && !InputMovieName().empty()) bytes = ReadFileBytes(InputMovieName());
  return bytes;
}

// This movie comes from the runtime tests' builder instead of the encoder. It has a single track
// with id 1, so a descriptor with another id adds a track.
const std::string& RevisionHMovieName() {
  static std::string name;
  if (!name.empty()) return name;
  RuntimeMovieSpec spec;
  spec.revision = 'h';
  spec.width = 48;
  spec.height = 32;
  spec.frames = 20;
  RuntimeTrack t;
  t.rate = 22050;
  t.id = 1;
  t.pcm = SineTone(22050, 1, 660, 1.0);
  spec.tracks.push_back(t);
  RuntimeMovie m = MakeRuntimeMovie(spec);
  std::string out = MakeFolder() + "/input_h.ziv";
  if (WriteFileBytes(out, m.file)) name = out;
  return name;
}

// Every early return leaves ok false with the pieces found so far, so callers must check ok before
// they index into packets or video.
MoviePieces SplitMovie(const std::vector<uint8_t>& bytes) {
  MoviePieces p;
  p.bytes = bytes;
  if (ParseMovieImage(p.bytes.data(), p.bytes.size(), &p.info) != MovieOk) return p;
  uint32_t tracks = p.info.header.trackCount;
  p.decodedTotal.assign(tracks, 0);
  // Frames count from 1 in the movie but from 0 in the result: frame 1 is packets[0] and video[0].
  for (uint32_t k = 1; k <= p.info.header.frames; k++) {
    FrameExtent e = MovieFrameExtent(p.info, k);
    const uint8_t* at = p.bytes.data() + e.offset;
    const uint8_t* end = at + e.size;
    std::vector<std::vector<uint8_t>> packets;
    for (uint32_t t = 0; t < tracks; t++) {
      const uint8_t* before = at;
      AudioPacketView v;
      if (!NextAudioPacket(&at, end, MovieTrackLargestDecoded(p.info, t), &v)) return p;
      // NextAudioPacket moves at past the packet, so this range takes in the size word as well,
      // and a comparison covers framing and sound together.
      packets.emplace_back(before, at);
      if (v.data) p.decodedTotal[t] += v.decodedSize;
    }
    p.packets.push_back(packets);
    // What remains behind the last track's packet is the frame's video.
    p.video.emplace_back(at, end);
  }
  p.ok = true;
  return p;
}

void UseMixLog(MixLog* log) { g_mixLog = log; }

uint32_t QELAPI MixLogCallback(uint32_t kind, void* handle, const char* text) {
  if (!g_mixLog) return 0;
  if (kind == ZIVO_ERROR) {
    g_mixLog->errors.push_back(text ? text : "(null)");
    return 0;
  }
  const MixProgress* p = (const MixProgress*)handle;
  // The record is copied for its values at this moment, and the pointer itself is logged beside
  // it.
  g_mixLog->progress.push_back(*p);
  g_mixLog->progressRecords.push_back(handle);
  // Progress must come with an empty text, not a null one. Anything else is logged as an error, so
  // tests that expect none will fail.
  if (!text || text[0] != 0) g_mixLog->errors.push_back("progress with a text");
  return p->frame == g_mixLog->stopAtFrame ? 1 : 0;
}

uint32_t Mix(const std::string& input, const std::string& output, uint32_t offset,
             uint32_t rateNumerator, uint32_t rateDenominator, int32_t delay,
             std::vector<ZivoTrackDesc>* descs, uint64_t limit) {
  // The descriptors are passed in place, so the mixer's marks land in the caller's vector; a test
  // that needs the original rates keeps a copy. A limit of 0 stands for the usual kMovieFileLimit.
  MixRequest r = {input.c_str(),
                  output.c_str(),
                  offset,
                  rateNumerator,
                  rateDenominator,
                  delay,
                  (uint32_t)descs->size(),
                  descs->empty() ? nullptr : descs->data(),
                  MixLogCallback,
                  limit ? limit : kMovieFileLimit};
  return MixMovie(r);
}
