// Sound chunks: Huffman-coded differences, plain PCM, and transform-coded chunks through the
// codec seam (with a stand-in codec), always within the caller's capacity.
#include <gtest/gtest.h>
#include <string.h>

#include <random>

#include "oldformat/kestr_sound.h"
#include "oldformat/kestr_transform.h"
#include "tests/oldformat/test_support.h"

using namespace ksx;

namespace {

struct Decoded {
  std::vector<uint8_t> pcm;
  bool damaged = false;
};

// Decodes a whole chunk (as made by the writer) with room for `capacity` bytes.
Decoded Decompress(const std::vector<uint8_t>& chunk, uint32_t capacity) {
  std::vector<uint32_t> scratch(KestrSoundScratchWords);
  std::vector<uint8_t> out(capacity + 16, 0xCC);
  Decoded d;
  uint32_t u = KestrLoad32(&chunk[4]);
  uint32_t n = KestrDecompressAudio(&chunk[8], (uint32_t)chunk.size() - 8, u, scratch.data(),
                                    out.data(), capacity, &d.damaged);
  EXPECT_LE(n, capacity);
  for (size_t i = n; i < out.size(); i++) EXPECT_EQ(out[i], 0xCC) << "written past the end";
  d.pcm.assign(out.begin(), out.begin() + n);
  return d;
}

std::vector<uint8_t> Le16(std::vector<uint32_t> samples) {
  std::vector<uint8_t> out;
  for (uint32_t s : samples) out.insert(out.end(), {(uint8_t)s, (uint8_t)(s >> 8)});
  return out;
}

TEST(KestrSound, EdgeCases) {
  {  // 8-bit mono: base 250, differences 10 and 246 give 250, 4, 250. Written bit by bit.
    BitWriter w;
    w.Put(0b001, 3);  // data present, mono, 8-bit
    CodeTree t = MakeTree({10, 246}, Shape::Balanced);
    w.Bit(1);
    WriteByteTree(w, t);
    w.Put(250, 8);
    Encode(w, t, 10);
    Encode(w, t, 246);
    Decoded d = Decompress(CompressedChunk(3, w.bytes), 3);
    EXPECT_EQ(d.pcm, (std::vector<uint8_t>{250, 4, 250}));
    EXPECT_FALSE(d.damaged);
    EXPECT_EQ(CompressedChunk(3, w.bytes).size(), 16u);  // 34 bits of stream
  }
  {  // 16-bit mono: base 0x00FF plus (low 1, high 0) carries into the high byte.
    BitWriter w;
    w.Put(0b101, 3);  // data present, mono, 16-bit
    for (uint32_t v : {1u, 0u}) {
      w.Bit(1);
      WriteByteTree(w, MakeTree({v}, Shape::Balanced));  // one leaf: no bits per difference
    }
    w.Put(0x00, 8);  // high byte first
    w.Put(0xFF, 8);
    Decoded d = Decompress(CompressedChunk(4, w.bytes), 4);
    EXPECT_EQ(d.pcm, Le16({0x00FF, 0x0100}));
  }
  {  // 8-bit stereo: base fields 0x10, 0x20 are right then left.
    BitWriter w;
    w.Put(0b011, 3);
    w.Put(0, 2);  // both trees absent: one sample frame
    w.Put(0x10, 8);
    w.Put(0x20, 8);
    Decoded d = Decompress(CompressedChunk(2, w.bytes), 2);
    EXPECT_EQ(d.pcm, (std::vector<uint8_t>{0x20, 0x10}));
    EXPECT_FALSE(d.damaged);
  }
  {  // U = 0: nothing written, nothing read after the trees.
    Decoded d = Decompress(HuffmanChunk({1, 2, 3, 4}, {false, false}, Shape::Balanced, 0), 64);
    EXPECT_TRUE(d.pcm.empty());
  }
  {  // The data-present bit 0: the chunk holds no sound.
    Decoded d = Decompress(CompressedChunk(100, {0x00, 0xFF}), 100);
    EXPECT_TRUE(d.pcm.empty());
  }
}

TEST(KestrSound, RoundTripsInEveryFormat) {
  std::mt19937 rng(11);
  for (int stereo = 0; stereo < 2; stereo++) {
    for (int sixteen = 0; sixteen < 2; sixteen++) {
      for (Shape shape : {Shape::Balanced, Shape::Comb}) {
        SoundFormat f{stereo != 0, sixteen != 0};
        // A random walk with small steps (comb trees need few distinct differences).
        const int frames = 700;
        const int steps = shape == Shape::Comb ? 5 : 200;
        std::vector<uint8_t> pcm;
        uint32_t s[2] = {(uint32_t)(rng() & 0xFFFF), (uint32_t)(rng() & 0xFFFF)};
        for (int i = 0; i < frames; i++) {
          for (int c = 0; c <= stereo; c++) {
            s[c] += (uint32_t)(rng() % steps) - steps / 2;
            pcm.push_back((uint8_t)s[c]);
            if (sixteen) pcm.push_back((uint8_t)(s[c] >> 8));
          }
        }
        std::vector<uint8_t> chunk = HuffmanChunk(pcm, f, shape);
        Decoded d = Decompress(chunk, (uint32_t)pcm.size());
        EXPECT_EQ(d.pcm, pcm) << stereo << sixteen;
        EXPECT_FALSE(d.damaged);
        std::vector<uint8_t> bits(chunk.begin() + 8, chunk.end());
        EXPECT_EQ(KestrCompressedSize(bits.data(), (uint32_t)bits.size(), (uint32_t)pcm.size()),
                  pcm.size());
      }
    }
  }
}

TEST(KestrSound, StaysWithinCapacityAndData) {
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 400; i++) pcm.insert(pcm.end(), {(uint8_t)i, (uint8_t)(i / 3), (uint8_t)(i * 5), 0});
  SoundFormat f{true, true};
  std::vector<uint8_t> chunk = HuffmanChunk(pcm, f, Shape::Balanced);
  {  // A smaller capacity gets whole sample frames only.
    Decoded d = Decompress(chunk, 403);
    EXPECT_EQ(d.pcm, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 400));
    EXPECT_TRUE(d.damaged);
  }
  {  // A decoded size that is not whole frames is cut to them.
    Decoded d = Decompress(HuffmanChunk(pcm, f, Shape::Balanced, 1002), 2000);
    EXPECT_EQ(d.pcm, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 1000));
  }
  {  // A decoded size larger than the data: decoding reads zeros past it and says so.
    Decoded d = Decompress(HuffmanChunk(pcm, f, Shape::Balanced, 40000), 40000);
    EXPECT_EQ(d.pcm.size(), 40000u);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), d.pcm.begin()));
    EXPECT_TRUE(d.damaged);
  }
  {  // Every cut of the chunk decodes within bounds.
    for (size_t cut = 8; cut < chunk.size(); cut++) {
      std::vector<uint8_t> part(chunk.begin(), chunk.begin() + cut);
      Decompress(part, 1600);
    }
  }
  {  // Differences that need a tree the chunk left out decode as 0, flagged.
    BitWriter w;
    w.Put(0b001, 3);
    w.Bit(0);
    w.Put(77, 8);
    Decoded d = Decompress(CompressedChunk(5, w.bytes), 5);
    EXPECT_EQ(d.pcm, std::vector<uint8_t>(5, 77));
    EXPECT_TRUE(d.damaged);
  }
}

// ---- Through the reader ------------------------------------------------------------------------

std::vector<uint8_t> SoundFile() {
  File f;
  f.width = 4;
  f.height = 4;
  f.trackWords[0] = 11025 | KestrTrackHasSound;                                  // 8-bit mono PCM
  f.trackWords[1] = 22050 | KestrTrackHasSound | KestrTrackCompressed | KestrTrackSixteen;
  f.trackWords[3] = 8000 | KestrTrackHasSound | KestrTrackCompressed;
  Frame a, b;
  a.sound[0] = PcmChunk({1, 2, 3, 4, 5, 6, 7});
  a.sound[1] = HuffmanChunk(Le16({100, 200, 300, 250}), {false, true}, Shape::Balanced);
  a.sound[3] = CompressedChunk(0xFFFFFFFFu, {0xFF});
  b.sound[0] = PcmChunk({});
  b.sound[1] = CompressedChunk(0, {});
  f.frames = {a, b};
  return Build(f);
}

TEST(KestrSound, ChunksOfTheCurrentFrame) {
  const std::vector<uint8_t> file = SoundFile();
  KestrHandle* h = kt::OpenBytes(file);
  ASSERT_TRUE(h);
  uint8_t buf[64];
  memset(buf, 0xCC, sizeof buf);
  EXPECT_EQ(KestrSoundChunkSize(h, 0x2000), 7u);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x2000), 7u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0xCC}));
  // Track bits 0x6000 choose track 0; a capacity cuts the copy.
  memset(buf, 0xCC, sizeof buf);
  EXPECT_EQ(KestrSoundChunk(h, buf, 3, 0x6000), 3u);
  EXPECT_EQ(buf[3], 0xCC);
  EXPECT_TRUE(KestrFrameState(h) & KestrSoundDamaged);
  EXPECT_EQ(KestrSoundChunkSize(h, 0x4000), 8u);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x4000), 8u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), Le16({100, 200, 300, 250}));
  // No such track, no chunk, and a chunk whose U is 0xFFFFFFFF hold no sound.
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x8000), 0u);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x10000), 0u);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0), 0u);
  EXPECT_EQ(KestrSoundChunkSize(h, 0x10000), 0u);
  KestrAdvance(h);
  // A raw chunk of length 4 and a compressed chunk with U = 0.
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x2000), 0u);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x4000), 0u);
  EXPECT_EQ(KestrFrameState(h), 0u);
  KestrClose(h);
}

// A stand-in transform codec: each coded frame is 4 bytes (a byte value v and padding), and
// decodes to 16 bytes of v.
struct FakeCodec {
  static int creates, destroys;
  static bool refuse;
  struct Decoder {
    uint8_t out[16];
  };
  static void* Create(uint32_t rate, uint32_t channels, int dct) {
    if (refuse) return nullptr;
    creates++;
    return new Decoder();
  }
  static int32_t Decode(void* d, const uint8_t* data, const uint8_t* end, const uint8_t** ready,
                        const uint8_t** next) {
    if (end - data < 4) return -1;
    Decoder* dec = (Decoder*)d;
    memset(dec->out, data[0], 16);
    *ready = dec->out;
    *next = data + 4;
    return 16;
  }
  static uint32_t FrameBytes(void*) { return 16; }
  static void Destroy(void* d) {
    destroys++;
    delete (Decoder*)d;
  }
};
int FakeCodec::creates = 0, FakeCodec::destroys = 0;
bool FakeCodec::refuse = false;
const KestrTransformCodec kFake = {FakeCodec::Create, FakeCodec::Decode, FakeCodec::FrameBytes,
                                   FakeCodec::Destroy};

TEST(KestrSound, TransformChunksThroughTheCodec) {
  File f;
  f.width = 4;
  f.height = 4;
  f.trackWords[2] = 22050 | KestrTrackHasSound | KestrTrackCompressed | KestrTrackDct | KestrTrackSixteen;
  Frame a, b, c;
  a.sound[2] = CompressedChunk(40, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
  b.sound[2] = CompressedChunk(40, {5, 0, 0, 0});  // too little data for its U
  f.frames = {a, b, c};
  const std::vector<uint8_t> file = Build(f);

  KestrSetTransformCodec(nullptr);
  KestrHandle* h = kt::OpenBytes(file);
  ASSERT_TRUE(h);
  uint8_t buf[128];
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x8000), 0u);  // no codec in this build
  KestrClose(h);

  KestrSetTransformCodec(&kFake);
  FakeCodec::creates = FakeCodec::destroys = 0;
  h = kt::OpenBytes(file);
  ASSERT_TRUE(h);
  // Until at least U bytes: three frames, 48 bytes (beyond U by part of a frame).
  EXPECT_EQ(KestrSoundChunkSize(h, 0x8000), 56u);
  memset(buf, 0xCC, sizeof buf);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x8000), 48u);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[47], 3);
  EXPECT_EQ(buf[48], 0xCC);
  // Within a smaller capacity.
  memset(buf, 0xCC, sizeof buf);
  EXPECT_EQ(KestrSoundChunk(h, buf, 20, 0x8000), 20u);
  EXPECT_EQ(buf[20], 0xCC);
  EXPECT_EQ(FakeCodec::creates, 1);
  KestrAdvance(h);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x8000), 16u);
  EXPECT_TRUE(KestrFrameState(h) & KestrSoundDamaged);
  // Back at the first frame the decoder starts afresh, so a second pass sounds like the first.
  KestrAdvance(h);
  KestrAdvance(h);
  EXPECT_EQ(h->currentFrame, 0u);
  EXPECT_EQ(FakeCodec::destroys, 1);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x8000), 48u);
  EXPECT_EQ(FakeCodec::creates, 2);
  KestrClose(h);
  EXPECT_EQ(FakeCodec::destroys, 2);
  // A codec that cannot make a decoder gives no sound.
  FakeCodec::refuse = true;
  h = kt::OpenBytes(file);
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x8000), 0u);
  KestrClose(h);
  FakeCodec::refuse = false;
  KestrSetTransformCodec(nullptr);
}

}  // namespace
