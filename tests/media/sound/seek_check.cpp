// seek_check MOVIE: every frame of a movie decoded in order and converted whole to 32-bit pixels,
// then frames reached by SeekToFrame (forwards, backwards, onto key frames and beside them, with
// and without the sound pre-roll) must show exactly the same pixels. Exit 0 when they all do.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/track_access.h"

namespace {

const uint32_t kCopy = 3 | 0x80000u | 0x80000000u;  // Bgrx32, never skip, the whole frame

MovieHandle* Open(const char* name) {
  SelectSoundTracks(0, nullptr);
  return OpenMovie(name, OpenNoReadingThread | OpenTrackList);
}

std::vector<uint8_t> Picture(MovieHandle* m) {
  std::vector<uint8_t> px((size_t)m->displayWidth * m->displayHeight * 4);
  ConvertWholeFrame(m, px.data(), (int32_t)m->displayWidth * 4, m->displayHeight, 0, 0, kCopy);
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: seek_check MOVIE\n", stderr);
    return 2;
  }
  MovieHandle* m = Open(argv[1]);
  if (!m) {
    fprintf(stderr, "seek_check: %s\n", MovieErrorText());
    return 1;
  }
  uint32_t frames = m->frames;
  std::vector<std::vector<uint8_t>> shown(frames + 1);
  for (uint32_t k = 1; k <= frames; k++) {
    DecodeFrame(m);
    shown[k] = Picture(m);
    if (k < frames) AdvanceFrame(m);
  }
  CloseMovie(m);

  m = Open(argv[1]);
  uint32_t mid = frames / 2;
  uint32_t key = FindKeyFrame(m, mid, KeyFramePrevious);
  uint32_t next = FindKeyFrame(m, mid, KeyFrameNext);
  printf("frames=%u middle=%u previous-key=%u next-key=%u\n", frames, mid, key, next);
  struct Step {
    uint32_t frame, flags;
  };
  std::vector<Step> steps = {{mid, 0}, {mid + 1, 0}, {key, 0}, {key ? key - 1 : 1, 0},
                             {frames, 0}, {1, 0}, {mid, SeekNoPreRoll}, {mid - 3, 0},
                             {next ? next : frames, 0}, {next ? next + 2 : frames, 0},
                             {mid + 5, 0}, {2, 0}, {frames / 3, SeekNoPreRoll}, {0, 0},
                             {frames + 7, 0}};
  int failed = 0;
  for (const Step& s : steps) {
    SeekToFrame(m, s.frame, s.flags);
    uint32_t want = s.frame == 0 ? 1 : s.frame > frames ? frames : s.frame;
    DecodeFrame(m);
    if ((uint32_t)m->currentFrame.load() != want || Picture(m) != shown[want]) {
      fprintf(stderr, "seek_check: frame %u (flags %u) differs from sequential decoding\n",
              s.frame, s.flags);
      failed = 1;
    }
  }
  // A direct seek to frame 1 from frame 50 goes there without decoding it; on a freshly opened
  // movie it does nothing.
  SeekToFrame(m, 50 <= frames ? 50 : frames, 0);
  uint32_t before = m->decodedCount;
  SeekToFrame(m, 1, SeekDirect);
  if ((uint32_t)m->currentFrame.load() != 1 || m->decodedCount != before) {
    fputs("seek_check: a direct seek to frame 1 decoded a frame\n", stderr);
    failed = 1;
  }
  DecodeFrame(m);
  if (Picture(m) != shown[1]) {
    fputs("seek_check: frame 1 after a direct seek differs\n", stderr);
    failed = 1;
  }
  MovieHandle* fresh = Open(argv[1]);
  SeekToFrame(fresh, 1, SeekDirect);
  if ((uint32_t)fresh->currentFrame.load() != 1 || fresh->decodedCount != 0) {
    fputs("seek_check: a direct seek to frame 1 of a fresh movie did something\n", stderr);
    failed = 1;
  }
  CloseMovie(fresh);
  // Moving directly (both flags) to a frame does not decode it.
  uint32_t decoded = m->decodedCount;
  SeekToFrame(m, 1, SeekDirect | SeekNoPreRoll);
  if ((uint32_t)m->currentFrame.load() != 1 || m->decodedCount != decoded) {
    fputs("seek_check: a direct move decoded a frame\n", stderr);
    failed = 1;
  }
  CloseMovie(m);
  if (!failed) puts("seeking equals sequential decoding");
  return failed;
}
