// Fuzz target of the Kestrix reader. The first byte chooses what the rest is:
//   bits 0-1: 0 a whole file as a memory image, 1 a whole file opened by name (its size known, a
//             large one read through the ring) and then through a pipe (no size: the blind
//             bounds), 2 a trees blob, 3 a compressed sound chunk's bit data;
//   bits 2-4: output form (8-bit, 555, 565; bit 4 bottom-up);
//   bits 5-6: line mode forced at open (none, interlaced, doubled, plain);
//   bit 7:    a small sound capacity, so chunks are cut.
#include <stdint.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "oldformat/kestr_reader.h"
#include "oldformat/kestr_sound.h"
#include "oldformat/kestr_transform.h"
#include "oldformat/kestr_trees.h"

namespace {

const uint64_t kMaxPixels = 1u << 20;

const uint32_t kLineModes[4] = {0, KestrOpenInterlaced, KestrOpenDoubled, KestrOpenPlain};

void Play(KestrHandle* h, uint8_t mode) {
  static const uint32_t kFormats[4] = {KestrOutput8, KestrOutput555, KestrOutput565, KestrOutput8};
  if (!h) return;
  const uint32_t format = kFormats[(mode >> 2) & 3] | ((mode >> 4) & 1);
  const uint32_t b = (format & KestrOutput555) ? 2 : 1;
  std::vector<uint8_t> picture;
  if ((uint64_t)h->header.width * h->header.height <= kMaxPixels) {
    picture.assign((size_t)h->header.width * h->header.height * b, 0);
    KestrSetOutput(h, 0, 0, (int32_t)(h->header.width * b), (int32_t)h->header.height,
                   picture.data(), format);
  }
  std::vector<uint8_t> sound((mode & 0x80) ? 333 : 65536);
  const uint32_t frames = h->storedFrames < 40 ? 2 * h->storedFrames + 1 : 80;
  for (uint32_t i = 0; i < frames; i++) {
    KestrDecodeFrame(h);
    for (int t = 0; t < KestrTrackCount; t++) {
      KestrSoundChunkSize(h, 0x2000u << t);
      KestrSoundChunk(h, sound.data(), (uint32_t)sound.size(), 0x2000u << t);
    }
    if (i == frames / 2) KestrSeek(h, 1);
    KestrAdvance(h);
  }
  KestrClose(h);
}

void Image(const uint8_t* data, size_t size, uint8_t mode) {
  Play(KestrOpenMemory(data, size, kLineModes[(mode >> 5) & 3]), mode);
}

void ByNameAndPipe(const uint8_t* data, size_t size, uint8_t mode) {
  static std::string name;
  if (name.empty()) {
    signal(SIGPIPE, SIG_IGN);  // an open that stops reading early leaves the feeder with EPIPE
    name = "fuzz-kestr.ksx";
  }
  const uint32_t flags = kLineModes[(mode >> 5) & 3];
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return;
  if (size) fwrite(data, 1, size, f);
  fclose(f);
  Play(KestrOpen(name.c_str(), flags, 0), mode);
  int fds[2];
  if (pipe(fds) != 0) return;
  std::thread feed([&] {
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fds[1], data + done, size - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    close(fds[1]);
  });
  const std::string pipeName = "/dev/fd/" + std::to_string(fds[0]);
  KestrHandle* h = KestrOpen(pipeName.c_str(), flags | ((mode & 0x80) ? KestrOpenReadAll : 0), 0);
  close(fds[0]);
  Play(h, mode);
  feed.join();
}

void Trees(const uint8_t* data, size_t size) {
  if (size < 16) return;
  uint32_t sizes[4];
  size_t work = KestrWorkHeaderSize();
  for (int k = 0; k < 4; k++) {
    // Node sizes from the input, small enough to keep runs fast.
    sizes[k] = KestrNormaliseNodeSize(KestrLoad32(data + 4 * k) % 65536);
    work += sizes[k];
  }
  data += 16;
  size -= 16;
  std::vector<uint32_t> area(work / 4);
  std::vector<uint32_t> scratch((4096 + size + 8192) / 4);
  memcpy((uint8_t*)scratch.data() + 4096, data, size);
  KestrWorkArea* wa = reinterpret_cast<KestrWorkArea*>(area.data());
  if (!KestrUnpackTrees((uint8_t*)scratch.data(), (uint32_t)size, wa, sizes)) return;
  // Decode values from the blob itself as a stream.
  BitReader br;
  BitReaderInit(&br, data, data + size);
  for (int i = 0; i < 4096 && !BitReaderDamaged(br); i++) KestrDecodeValue(&br, wa, i & 3);
}

void Sound(const uint8_t* data, size_t size, uint8_t mode) {
  if (size < 4) return;
  uint32_t u = KestrLoad32(data) % 200000;
  std::vector<uint32_t> scratch(KestrSoundScratchWords);
  std::vector<uint8_t> out((mode & 0x80) ? 333 : 200000);
  bool damaged = false;
  KestrCompressedSize(data + 4, (uint32_t)(size - 4), u);
  KestrDecompressAudio(data + 4, (uint32_t)(size - 4), u, scratch.data(), out.data(),
                       (uint32_t)out.size(), &damaged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  KestrUseMovieAudioDecoder();
  const uint8_t mode = data[0];
  // A copy of exactly the input's size, so any read past it is caught.
  std::vector<uint8_t> body(data + 1, data + size);
  const uint8_t* p = body.empty() ? nullptr : body.data();
  switch (mode & 3) {
    case 0: Image(p, body.size(), mode); break;
    case 1: ByNameAndPipe(p, body.size(), mode); break;
    case 2: Trees(p, body.size()); break;
    case 3: Sound(p, body.size(), mode); break;
  }
  return 0;
}
