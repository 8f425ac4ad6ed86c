// ksxdump info FILE              key=value lines describing the file
// ksxdump video FILE OUT.rgb     every frame of one pass as 24-bit RGB through its palette
// ksxdump audio FILE TRACK OUT.wav  one sound track (0-based) as a PCM WAV file
// Exit status 0 on success; 1 with a one-line message when the file cannot be decoded; 2 for a
// wrong command line.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "oldformat/kestr_reader.h"
#include "oldformat/kestr_transform.h"

namespace {

// 1u << 26 is 67,108,864, so 8192 x 8192 just passes. Video holds one index byte and three RGB
// bytes per pixel, about 256 MB at the limit.
const uint64_t kMaxPixels = 1u << 26;      // a picture larger than this is refused
const uint32_t kMaxChunkBytes = 64u << 20;  // likewise one frame's sound

// Returns the exit status for a wrong command line, so main and Audio can return the call itself.
int Usage() {
  fputs("usage: ksxdump info FILE\n"
        "       ksxdump video FILE OUT.rgb\n"
        "       ksxdump audio FILE TRACK OUT.wav\n",
        stderr);
  return 2;
}

// The result is always 1, so a caller can print and leave in one return statement. The file named
// may be the input or the output.
int Fail(const char* file, const std::string& what) {
  fprintf(stderr, "ksxdump: %s: %s\n", file, what.c_str());
  return 1;
}

// On null the message is already printed and the caller only returns 1. Otherwise the caller owns
// the handle and must pass it to KestrClose on every path out.
KestrHandle* OpenOrSay(const char* file) {
  KestrHandle* h = KestrOpen(file, 0, 0);
  if (!h) {
    const char* why = KestrOpenError();
    Fail(file, *why ? why : "not a Kestrix file");
  }
  return h;
}

// The compressed bit is tested first, so transform bits in an uncompressed word are ignored. A
// word with both transform bits reports dct.
const char* TrackKind(uint32_t word) {
  if (!(word & KestrTrackCompressed)) return "pcm";
  if (word & KestrTrackDct) return "dct";
  if (word & KestrTrackFft) return "fft";
  return "huffman";
}

// Transform-coded sound always decodes to 16-bit samples.
int TrackBits(uint32_t word) {
  bool transform = (word & KestrTrackCompressed) && (word & (KestrTrackDct | KestrTrackFft));
  // The || binds tighter than ?:, so either condition gives 16. A Huffman track without the
  // sixteen bit gives 8, while an FFT track without it still gives 16.
  return transform || (word & KestrTrackSixteen) ? 16 : 8;
}

int Info(const char* file) {
  KestrHandle* h = OpenOrSay(file);
  if (!h) return 1;
  const KestrHeader& hd = h->header;
  // KestrOpenPlain serves here as the mask for the line-mode bits. Whatever matches neither of the
  // other two values is reported as plain.
  const char* mode = (h->openFlags & KestrOpenPlain) == KestrOpenInterlaced ? "interlaced"
                     : (h->openFlags & KestrOpenPlain) == KestrOpenDoubled ? "doubled"
                                                                           : "plain";
  int tracks = 0;
  for (int k = 0; k < KestrTrackCount; k++) tracks += hd.trackWords[k] != 0;
  printf("version=%c\n", hd.magic[3]);
  printf("width=%u\nheight=%u\n", (unsigned)hd.width, (unsigned)hd.height);
  // Only "plain" starts with p. The other two modes store half the lines, so a height of 480
  // prints 240.
  printf("stored_height=%u\n", (unsigned)(mode[0] == 'p' ? hd.height : hd.height / 2));
  printf("frames=%u\n", (unsigned)hd.frames);
  printf("frame_time=%d\n", (int)hd.frameTime);
  printf("frame_time_100k=%s\n", std::to_string(KestrFrameTime100k(hd.frameTime)).c_str());
  printf("ring_frame=%u\n", (unsigned)(hd.fileFlags & KestrFlagRing));
  printf("line_mode=%s\n", mode);
  printf("complete_frames=%u\n", (unsigned)h->presentFrames);
  printf("tracks=%d\n", tracks);
  for (int k = 0; k < KestrTrackCount; k++) {
    uint32_t w = hd.trackWords[k];
    // A zero word is an unused slot. Slots keep their own numbers: with 0 and 2 in use the output
    // says tracks=2, then track0 and track2, and those are the numbers the audio command takes.
    if (!w) continue;
    printf("track%d=rate:%u,channels:%d,bits:%d,coding:%s\n", k, (unsigned)(w & KestrTrackRateMask),
           (w & KestrTrackStereo) ? 2 : 1, TrackBits(w), TrackKind(w));
  }
  KestrClose(h);
  return 0;
}

// Call this only with a nonzero state. A read failure outranks a missing frame, and any other bit
// counts as damage.
std::string FrameProblem(uint32_t frame, uint32_t state) {
  std::string n = std::to_string(frame);
  if (state & KestrReadFailed) return "reading failed at frame " + n;
  if (state & KestrFrameMissing) return "frame " + n + " is missing (the file is cut short)";
  return "frame " + n + " is damaged";
}

int Video(const char* file, const char* out) {
  KestrHandle* h = OpenOrSay(file);
  if (!h) return 1;
  const uint32_t w = h->header.width, ht = h->header.height;
  // The product is widened first: 65536 x 65536 would wrap to 0 in 32 bits and pass the check.
  if ((uint64_t)w * ht > kMaxPixels) {
    KestrClose(h);
    return Fail(file, "picture too large");
  }
  std::vector<uint8_t> indexes((size_t)w * ht, 0);
  std::vector<uint8_t> rgb(indexes.size() * 3);
  FILE* fp = fopen(out, "wb");
  if (!fp) {
    KestrClose(h);
    return Fail(out, "cannot create");
  }
  std::string problem;
  // The handle keeps decoding into this buffer, so indexes must not be resized or freed while
  // frames are being decoded.
  bool ok = KestrSetOutput(h, 0, 0, (int32_t)w, (int32_t)ht, indexes.data(), KestrOutput8);
  if (!ok) problem = "cannot set the output";
  for (uint32_t f = 0; ok && f < h->header.frames; f++) {
    uint32_t state = KestrDecodeFrame(h);
    // A bad frame does not stop the loop. The first problem is remembered for the exit status, and
    // later frames are still written, so frame positions in the output stay regular.
    if (state && problem.empty()) problem = FrameProblem(f, state);
    // The palette is read again for each frame, after decoding, so palette changes take effect.
    // Index 5 copies palette bytes 15 to 17.
    for (size_t i = 0; i < indexes.size(); i++) memcpy(&rgb[3 * i], &h->palette[3 * indexes[i]], 3);
    if (fwrite(rgb.data(), 1, rgb.size(), fp) != rgb.size()) {
      problem = "write failed";
      break;
    }
    KestrAdvance(h);
  }
  KestrClose(h);
  // Closing flushes buffered bytes, so a full disk may show up only here. fclose stands first in
  // the condition so that it runs even when a problem is already known.
  if (fclose(fp) != 0 && problem.empty()) problem = "write failed";
  return problem.empty() ? 0 : Fail(file, problem);
}

// Appends the low bytes of x, lowest first, as WAV fields need: 0x1234 in 2 bytes becomes 34 12.
void Put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; i++) v.push_back((uint8_t)(x >> (8 * i)));
}

int Audio(const char* file, const char* trackText, const char* out) {
  char* end = nullptr;
  long track = strtol(trackText, &end, 10);
  // Refuses empty text, trailing characters as in "1x", and numbers outside the track table,
  // before the number is used as an index or a shift.
  if (!*trackText || *end || track < 0 || track >= KestrTrackCount) return Usage();
  KestrHandle* h = OpenOrSay(file);
  if (!h) return 1;
  const uint32_t word = h->header.trackWords[track];
  std::string problem;
  if (!word) {
    problem = "there is no track " + std::string(trackText);
  }
  // Each track has its own selection bit, starting at 0x2000: track 2 gives 0x8000.
  const uint32_t bits = 0x2000u << track;
  std::vector<uint8_t> pcm, chunk;
  for (uint32_t f = 0; problem.empty() && f < h->header.frames; f++) {
    uint32_t size = KestrSoundChunkSize(h, bits);
    if (size > kMaxChunkBytes) {
      problem = "frame " + std::to_string(f) + " claims too much sound";
      break;
    }
    chunk.resize(size);
    uint32_t n = size ? KestrSoundChunk(h, chunk.data(), size, bits) : 0;
    // Unlike Video, the first bad frame ends the loop through its condition. The WAV is created
    // only after the loop, so a decoding problem leaves no output file.
    uint32_t state = KestrFrameState(h);
    if (state) problem = FrameProblem(f, state);
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n);
    KestrAdvance(h);
  }
  KestrClose(h);
  if (!problem.empty()) return Fail(file, problem);

  const uint32_t rate = word & KestrTrackRateMask;
  const uint32_t channels = (word & KestrTrackStereo) ? 2 : 1;
  const uint32_t sampleBits = (uint32_t)TrackBits(word);
  const uint32_t align = channels * sampleBits / 8;
  // Drops an incomplete sample frame at the end: with 16-bit stereo, align is 4 and 10 bytes
  // become 8.
  pcm.resize(pcm.size() - pcm.size() % align);
  std::vector<uint8_t> wav;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36, plus the data.
  Put(wav, (uint32_t)(36 + pcm.size()), 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(wav, 16, 4);
  Put(wav, 1, 2);
  Put(wav, channels, 2);
  Put(wav, rate, 4);
  Put(wav, rate * align, 4);
  Put(wav, align, 2);
  Put(wav, sampleBits, 2);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  Put(wav, (uint32_t)pcm.size(), 4);
  wav.insert(wav.end(), pcm.begin(), pcm.end());
  FILE* fp = fopen(out, "wb");
  if (!fp) return Fail(out, "cannot create");
  bool written = fwrite(wav.data(), 1, wav.size(), fp) == wav.size();
  // fclose comes first so the file is closed even after a short write.
  if (fclose(fp) != 0 || !written) return Fail(out, "write failed");
  return 0;
}

}  // namespace

// The audio decoder is chosen before any command opens a file. Argument counts must match exactly,
// so an extra word also ends in the usage text.
int main(int argc, char** argv) {
  KestrUseMovieAudioDecoder();
  if (argc == 3 && strcmp(argv[1], "info") == 0) return Info(argv[2]);
  if (argc == 4 && strcmp(argv[1], "video") == 0) return Video(argv[2], argv[3]);
  if (argc == 5 && strcmp(argv[1], "audio") == 0) return Audio(argv[2], argv[3], argv[4]);
  return Usage();
}
