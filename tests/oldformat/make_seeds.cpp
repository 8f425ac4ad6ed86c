// Writes the seed corpus of the Kestrix fuzz target: make_seeds DIR. Each seed is the target's
// mode byte followed by a file, a trees blob or a sound chunk made by the test writer.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "encoder/audio/audio_encoder.h"
#include "tests/oldformat/test_support.h"

using namespace ksx;

namespace {

void Seed(const std::string& dir, const std::string& name, uint8_t mode, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> b(1, mode);
  b.insert(b.end(), body.begin(), body.end());
  if (!WriteFileBytes(dir + "/" + name, b)) fprintf(stderr, "cannot write %s\n", name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: make_seeds DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<uint8_t> v2 = Build(kt::RichFile(3, false, false, 2));
  std::vector<uint8_t> v4 = Build(kt::RichFile(3, true, true, 3));
  Seed(dir, "file-v2-8bit", 0x00, v2);
  Seed(dir, "file-v2-565-doubled", 0x48, v2);
  Seed(dir, "file-v4-ring-555-bottomup", 0x14, v4);
  Seed(dir, "file-v4-interlaced-small-sound", 0xA8, v4);
  // Opened by name and through a pipe; large enough for the read-ahead ring.
  Seed(dir, "file-by-name-ring", 0x01, Build(kt::RichFile(24, false, true, 5)));

  // The smallest file: 8x8, one solid frame, no sound; and one with a palette.
  File tiny;
  BlockRun solid;
  solid.type = Solid;
  solid.colour = 0x2D;
  solid.runIndex = 63;
  Frame fr;
  fr.runs = {solid};
  tiny.frames = {fr};
  Seed(dir, "file-smallest", 0x00, Build(tiny));
  tiny.frames[0].palette = PaletteChunk({0x80 | 44, 63, 10, 20, 0xFF, 0x80 | 81});
  tiny.width = 70;
  tiny.height = 50;
  Seed(dir, "file-70x50-palette", 0x08, Build(tiny));

  // A trees blob with its four node sizes in front.
  const uint32_t trees = KestrLoad32(&v4[52]);
  const size_t at = 104 + 5 * 4;
  std::vector<uint8_t> blob(v4.begin() + 56, v4.begin() + 72);
  blob.insert(blob.end(), v4.begin() + at, v4.begin() + at + trees);
  Seed(dir, "trees", 0x02, blob);

  // Compressed sound chunks: the decoded size, then the bit data.
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 240; i++) pcm.push_back((uint8_t)(128 + (i * 37 % 61) - 30));
  const SoundFormat formats[4] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (int k = 0; k < 4; k++) {
    std::vector<uint8_t> chunk = HuffmanChunk(pcm, formats[k], k % 2 ? Shape::Comb : Shape::Balanced);
    Seed(dir, "sound-" + std::to_string(k), 0x03, std::vector<uint8_t>(chunk.begin() + 4, chunk.end()));
  }
  // A transform-coded track: 11025 Hz mono in the DCT variant, two coded frames per chunk.
  AudioEncoder* e = CreateAudioEncoder(11025, 1, true);
  if (e) {
    File t;
    t.width = 8;
    t.height = 8;
    t.trackWords[0] = 11025 | KestrTrackHasSound | KestrTrackCompressed | KestrTrackSixteen | KestrTrackDct;
    std::vector<uint8_t> out(AudioEncoderFrameCapacity(e));
    int phase = 0;
    for (int f = 0; f < 2; f++) {
      std::vector<uint8_t> data;
      uint32_t u = 0;
      for (int k = 0; k < 2; k++) {
        uint32_t room = 0;
        int16_t* slot = AudioEncoderPcmSlot(e, &room);
        for (uint32_t i = 0; i < room / 2; i++) slot[i] = (int16_t)(((phase++ * 37) % 200 - 100) * 60);
        uint32_t consumed = 0;
        uint32_t bytes = EncodeAudioBlock(e, room, 4, out.data(), (uint32_t)out.size(), &consumed);
        data.insert(data.end(), out.begin(), out.begin() + bytes);
        u += consumed;
      }
      Frame fr;
      fr.runs = {solid};
      fr.sound[0] = CompressedChunk(u, data);
      t.frames.push_back(fr);
    }
    DestroyAudioEncoder(e);
    Seed(dir, "file-transform-sound", 0x00, Build(t));
  }
  return 0;
}
