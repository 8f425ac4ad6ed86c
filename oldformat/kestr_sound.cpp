// Decoding a Huffman-coded sound chunk. 8-bit samples add their differences modulo 256; 16-bit
// samples add the low byte with carry into the high byte, then the high byte (modulo 65536).
#include "oldformat/kestr_sound.h"

#include "codec/video/bitreader.h"
#include "oldformat/kestr_trees.h"

namespace {

// What a missing tree decodes to: difference 0, reading nothing.
const uint32_t kZeroTree[1] = {0x80000000u};

// One tree serves each byte of a sample frame, so both counts are equal: 1 for 8-bit mono, 4 for
// 16-bit stereo.
struct Layout {
  bool stereo, sixteen;
  uint32_t channels, trees, frameBytes;
};

// Consumes the three leading bits and leaves the reader at the first tree's presence bit. On false
// the layout is not filled in.
bool ReadLayout(BitReader* br, Layout* l) {
  if (!BitRead1(*br)) return false;
  l->stereo = BitRead1(*br) != 0;
  l->sixteen = BitRead1(*br) != 0;
  l->channels = l->stereo ? 2 : 1;
  l->trees = l->channels * (l->sixteen ? 2 : 1);
  l->frameBytes = l->trees;
  return true;
}

inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}

}  // namespace

uint32_t KestrCompressedSize(const uint8_t* bits, uint32_t bytes, uint32_t decodedSize) {
  BitReader br;
  BitReaderInit(&br, bits, bits + bytes);
  Layout l;
  if (!ReadLayout(&br, &l)) return 0;
  return decodedSize - decodedSize % l.frameBytes;
}

uint32_t KestrDecompressAudio(const uint8_t* bits, uint32_t bytes, uint32_t decodedSize,
                              uint32_t* scratch, uint8_t* dst, uint32_t capacity, bool* damaged) {
  *damaged = false;
  BitReader br;
  BitReaderInit(&br, bits, bits + bytes);
  Layout l;
  if (!ReadLayout(&br, &l)) return 0;
  const uint32_t* tree[4];
  bool absent = false;
  for (uint32_t j = 0; j < l.trees; j++) {
    tree[j] = kZeroTree;
    // A clear bit leaves this stream on the zero tree, so its differences are 0 and consume no
    // bits.
    if (!BitRead1(br)) {
      absent = true;
      continue;
    }
    uint32_t* area = scratch + 512 * j;
    if (!KestrReadByteTree(&br, area)) {
      *damaged = true;
      return 0;
    }
    tree[j] = area;
  }
  uint32_t total = decodedSize - decodedSize % l.frameBytes;
  if (total == 0) return 0;
  // Rounded down to whole sample frames: capacity 10 with 4-byte frames gives 8. The output loop
  // depends on this, as it stops only when the pointer equals the end exactly.
  uint32_t limit = capacity < total ? capacity - capacity % l.frameBytes : total;
  if (limit < total) *damaged = true;
  // The loop writes before it tests for the end, so an empty output must leave here.
  if (limit == 0) return 0;
  // Only a chunk of a single sample frame may leave its trees out.
  if (absent && total > l.frameBytes) *damaged = true;

  uint32_t sample[2];  // left, right
  if (l.sixteen) {
    // First samples are stored right channel before left, and high byte before low.
    for (int c = (int)l.channels - 1; c >= 0; c--) {
      uint32_t high = BitRead(br, 8);
      sample[c] = high << 8 | BitRead(br, 8);
    }
  } else {
    for (int c = (int)l.channels - 1; c >= 0; c--) sample[c] = BitRead(br, 8);
  }

  uint8_t* out = dst;
  uint8_t* end = dst + limit;
  for (;;) {
    for (uint32_t c = 0; c < l.channels; c++) {
      if (l.sixteen) {
        Put16(out, sample[c]);
        out += 2;
      } else {
        *out++ = (uint8_t)sample[c];
      }
    }
    // Leaving between writing and decoding means no difference is read after the last sample
    // frame.
    if (out == end) break;
    for (uint32_t c = 0; c < l.channels; c++) {
      if (l.sixteen) {
        uint32_t low = KestrDecodeByte(&br, tree[2 * c]);
        uint32_t high = KestrDecodeByte(&br, tree[2 * c + 1]);
        // For example, 0x00FF with low 0x01 and high 0x02 becomes 0x0300.
        sample[c] = (sample[c] + low + (high << 8)) & 0xFFFF;
      } else {
        sample[c] = (sample[c] + KestrDecodeByte(&br, tree[c])) & 0xFF;
      }
    }
  }
  // Checked once after the loop; the full length is returned even when the data ran out.
  if (BitReaderDamaged(br)) *damaged = true;
  return limit;
}
