/*
 * Encodes clips through the exports and decodes the result with the runtime, giving both sides'
 * pictures in one layout so that tests can compare them with ==. EncodeClip opens a movie,
 * attaches RecordFrame before the first picture, gives all frames and closes; DecodeMovieBytes
 * then plays the file's bytes back. Both crop the coded planes to the visible picture in the order
 * Y, Cb, Cr, with alpha kept apart. The callback reports into one global log, which UseLog sets
 * and a test has to clear before its log dies. Files go to folders under writer-work, relative to
 * the working directory.
 */
#include "tests/encoder/writer/writer_fixture.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "codec/runtime/movie_runtime.h"
#include "codec/video/open_flags.h"

namespace fs = std::filesystem;

// Anything an earlier run left in the folder is deleted, so two tests sharing a name would wipe
// each other's files. Errors are swallowed; a folder that could not be made shows when a file in
// it is written.
std::string WorkFolder(const char* name) {
  std::string dir = std::string("writer-work/") + name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
}

bool FileExists(const std::string& name) {
  std::error_code ec;
  return fs::exists(name, ec);
}

void RemoveFile(const std::string& name) {
  std::error_code ec;
  fs::remove(name, ec);
}

// A missing file and an empty one both give an empty vector, so callers check the size or the
// content.
std::vector<uint8_t> ReadFileBytes(const std::string& name) {
  std::vector<uint8_t> data;
  FILE* f = fopen(name.c_str(), "rb");
  if (!f) return data;
  uint8_t buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + got);
  fclose(f);
  return data;
}

bool WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered bytes may fail to reach the disk only then.
  return fclose(f) == 0 && ok;
}

// Plays a track from memory and notes each request. The fields of MemoryTrack can also make it
// slow for its first calls, end it early or have it report more bytes than it copied.
uint32_t QELAPI ReadMemoryTrack(void* handle, uintptr_t user, void* buffer, uint32_t bytes) {
  MemoryTrack* t = (MemoryTrack*)user;
  t->asked.push_back(bytes);
  t->handle = handle;
  t->calls++;
  if (t->sleepMs && t->sleepCalls > 0) {
    t->sleepCalls--;
    std::this_thread::sleep_for(std::chrono::milliseconds(t->sleepMs));
  }
  // The limit can end the track before its data does. With 1000 bytes, no lower limit and 900
  // already read, a request for 300 gets 100 and the next gets 0.
  size_t end = t->pcm.size() < t->limit ? t->pcm.size() : t->limit;
  size_t n = t->at < end ? end - t->at : 0;
  if (n > bytes) n = bytes;
  memcpy(buffer, t->pcm.data() + t->at, n);
  t->at += n;
  return (uint32_t)n + t->overstate;
}

// The description borrows the track through userData, so the track must neither move nor die
// before the movie is closed.
ZivoTrackDesc MemoryTrackDesc(MemoryTrack* t, uint32_t id, uint32_t rate, uint32_t channels,
                              uint32_t compression) {
  ZivoTrackDesc d = {};
  d.id = id;
  d.rate = rate;
  d.bits = 16;
  d.channels = channels;
  d.compression = compression;
  d.userData = (uintptr_t)t;
  d.read = ReadMemoryTrack;
  return d;
}

std::vector<uint8_t> TonePcm(uint32_t rate, uint32_t channels, uint32_t samples, double hz) {
  std::vector<uint8_t> pcm((size_t)samples * channels * 2);
  for (uint32_t i = 0; i < samples; i++)
    for (uint32_t c = 0; c < channels; c++) {
      // Channel c sounds at (c + 1) times the pitch, so swapped or mixed channels can be told
      // apart. The peak of 9000 stays well inside 16 bits.
      int16_t v = (int16_t)lround(9000.0 * sin(2 * 3.14159265358979323846 * hz * (c + 1) * i / rate));
      memcpy(&pcm[((size_t)i * channels + c) * 2], &v, 2);
    }
  return pcm;
}

namespace {

// Borrowed, not owned. It is global because the callback's arguments have no room for a test's own
// pointer.
CallbackLog* g_log = nullptr;

// Appends to what is already there, so calling it plane after plane builds one packed picture
// without the padding at the row ends.
void CropPlane(std::vector<uint8_t>* out, const uint8_t* plane, uint32_t stride, uint32_t width,
               uint32_t height) {
  for (uint32_t y = 0; y < height; y++)
    out->insert(out->end(), plane + (size_t)y * stride, plane + (size_t)y * stride + width);
}

void RecordFrame(void* context, const VideoEncoderState* s, uint32_t frame) {
  Reconstruction* rec = (Reconstruction*)context;
  const VideoGeometry& g = s->geometry;
  // Chroma has half the size, rounded up: a 37x21 picture has 19x11 chroma.
  uint32_t cw = (g.width + 1) / 2, ch = (g.height + 1) / 2;
  std::vector<uint8_t> f;
  CropPlane(&f, VideoEncoderReference(s, PlaneY), g.codedWidth, g.width, g.height);
  for (uint32_t p : {(uint32_t)PlaneCb, (uint32_t)PlaneCr}) {
    // A grey movie gets neutral chroma of 128 here and in DecodeMovieBytes, so both sides have the
    // same length and content.
    if (rec->grey) {
      f.insert(f.end(), (size_t)cw * ch, 128);
    } else {
      CropPlane(&f, VideoEncoderReference(s, p), g.chromaWidth, cw, ch);
    }
  }
  rec->frames.push_back(f);
  if (rec->alpha) {
    std::vector<uint8_t> a;
    CropPlane(&a, VideoEncoderReference(s, PlaneAlpha), g.codedWidth, g.width, g.height);
    rec->alphaFrames.push_back(a);
  }
  rec->written.push_back(frame);
}

}  // namespace

void UseLog(CallbackLog* log) { g_log = log; }

uint32_t QELAPI LogCallback(uint32_t kind, void* handle, const char* text) {
  // Without a log the answer is 0, which lets the encoder go on.
  if (!g_log) return 0;
  if (kind == ZIVO_ERROR) {
    g_log->errors.push_back(text ? text : "(null)");
    return 0;
  }
  const ZivoMakeHandle* h = (const ZivoMakeHandle*)handle;
  // The handle is looked into for this one text alone; other texts are kept as stages. The 1
  // returned at the chosen frame is what cancels the movie.
  if (text && strcmp(text, "Compressing") == 0) {
    g_log->progressFrames.push_back(h->progressFrame);
    if (h->progressFrame == g_log->cancelAtFrame) return 1;
  } else {
    g_log->stages.push_back(text ? text : "(null)");
  }
  return 0;
}

// Fills byte 3 of each BGRA pixel. The ^ binds last: at width 96, x = 48, y = 1, frame 0 gives 127
// ^ 7 = 120, and frame 1 gives 127 ^ 35 = 92, so alpha changes over time as well.
void AddAlphaRamp(BgraClip* clip) {
  for (size_t k = 0; k < clip->frames.size(); k++)
    for (uint32_t y = 0; y < clip->height; y++)
      for (uint32_t x = 0; x < clip->width; x++)
        clip->frames[k][((size_t)y * clip->width + x) * 4 + 3] =
            (uint8_t)(x * 255 / clip->width ^ (y + 4 * k) * 7);
}

// Has to be called before the first picture is given, or frames compressed earlier are missing
// from the record. The record must outlive the handle's last frame.
void ObserveReconstruction(ZivoMakeHandle* h, Reconstruction* rec) {
  ZivoMakeRecord* r = MakeRecord(h);
  rec->g = r->geometry;
  rec->grey = (r->movieFlags & FileGrey) != 0;
  rec->alpha = (r->movieFlags & FileAlpha) != 0;
  ZivoMakeObserveFrames(h, RecordFrame, rec);
}

uint64_t EncodeClip(const EncodeSpec& spec, const BgraClip& clip, Reconstruction* rec) {
  // A declared count of 0 stands for the clip's own length.
  uint32_t declared = spec.declared ? spec.declared : (uint32_t)clip.frames.size();
  ZivoMakeHandle* h =
      ZivoMake(spec.output.c_str(), (int32_t)(4 * clip.width), clip.width, clip.height, declared,
               spec.key, spec.settings, spec.rateNum, spec.rateDen, (uint32_t)spec.tracks.size(),
               spec.tracks.empty() ? nullptr : spec.tracks.data(), spec.lookahead, LogCallback);
  if (!h) return 0;
  if (rec) ObserveReconstruction(h, rec);
  for (const auto& f : clip.frames) ZivoMakePutVideo(h, spec.target, spec.maximum, 0, f.data());
  return ZivoMakeClose(h, 0);
}

DecodedMovie DecodeMovieBytes(const std::vector<uint8_t>& bytes) {
  DecodedMovie d;
  RuntimeUseSoundThread(false);
  MovieHandle* m = OpenMovie(bytes.data(), OpenFromMemory | OpenNoReadingThread | OpenAlpha);
  if (!m) {
    d.error = MovieErrorText();
    return d;
  }
  d.opened = true;
  d.info = m->info;
  const VideoGeometry& g = m->geometry;
  bool grey = (m->info.header.fileFlags & FileGrey) != 0;
  bool alpha = (m->info.header.fileFlags & FileAlpha) != 0;
  uint32_t cw = (g.width + 1) / 2, ch = (g.height + 1) / 2;
  // Picks the plane that holds Cb, so that the output order matches RecordFrame's whether or not
  // the chroma planes are swapped.
  int cb = (m->flags & OpenChromaSwap) ? 0 : 1;
  for (uint32_t k = 1; k <= m->frames; k++) {
    // A failed frame ends the loop, and the shorter list then fails the caller's comparison. A
    // damaged frame is counted but still kept.
    if (DecodeFrame(m)) break;
    if (m->lastFrameDamaged) d.damaged++;
    const FrameSet& f = m->set[m->newest];
    std::vector<uint8_t> out;
    CropPlane(&out, f.luma, g.lumaWidth, g.width, g.height);
    if (grey) {
      out.insert(out.end(), 2 * (size_t)cw * ch, 128);
    } else {
      CropPlane(&out, f.chroma[cb], g.chromaWidth, cw, ch);
      CropPlane(&out, f.chroma[1 - cb], g.chromaWidth, cw, ch);
    }
    d.frames.push_back(out);
    if (alpha) {
      std::vector<uint8_t> a;
      CropPlane(&a, f.alpha, g.lumaWidth, g.width, g.height);
      d.alphaFrames.push_back(a);
    }
    // After the last frame there is nothing to advance to.
    if (k < m->frames) AdvanceFrame(m);
  }
  CloseMovie(m);
  return d;
}

bool ReadMovieInfo(const std::vector<uint8_t>& bytes, MovieInfo* info) {
  return ParseMovieImage(bytes.data(), bytes.size(), info) == MovieOk;
}

// Gives one size per track in track order, with 0 for a track that has no data in this frame. A
// packet that cannot be read ends the list early, so its length matters too. The info must come
// from the same bytes, because its offsets are applied to them.
std::vector<uint32_t> FrameAudioSizes(const std::vector<uint8_t>& bytes, const MovieInfo& info,
                                      uint32_t frame) {
  std::vector<uint32_t> sizes;
  FrameExtent e = MovieFrameExtent(info, frame);
  const uint8_t* at = bytes.data() + e.offset;
  const uint8_t* end = at + e.size;
  for (uint32_t t = 0; t < info.header.trackCount; t++) {
    AudioPacketView v;
    if (!NextAudioPacket(&at, end, MovieTrackLargestDecoded(info, t), &v)) break;
    sizes.push_back(v.data ? v.decodedSize : 0);
  }
  return sizes;
}
