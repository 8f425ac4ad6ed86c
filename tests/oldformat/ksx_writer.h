// Test-only writer of Kestrix files, written from the file layout alone (it shares no code with
// the reader), plus a render oracle that turns the same runs into the intended 8-bit picture.
#pragma once
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace ksx {

// Least significant bit first within each byte; an n-bit field with its bit 0 first.
struct BitWriter {
  std::vector<uint8_t> bytes;
  uint64_t bits = 0;
  void Put(uint32_t value, int n);
  void Bit(int b) { Put((uint32_t)b, 1); }
  void PutCode(uint32_t code, int length);  // code bits in path order, first bit in bit 0
};

enum class Shape { Balanced, Comb };

// A binary code tree over leaf values (bytes for 8-bit trees, 16-bit values for big trees).
struct CodeTree {
  struct Node {
    int value = -1;  // a leaf when zero < 0
    int zero = -1, one = -1;
  };
  std::vector<Node> nodes;  // nodes[0] is the root
  std::map<uint32_t, std::pair<uint32_t, int>> codes;  // value -> (code, length)
  size_t NodeCount() const { return nodes.size(); }
};

CodeTree MakeTree(std::vector<uint32_t> leaves, Shape shape);
// Pre-order shape; leaves written by `leaf` (8 raw bits for an 8-bit tree); a final 0 bit.
void WriteShape(BitWriter& w, const CodeTree& t, void (*leaf)(BitWriter&, uint32_t, const void*),
                const void* ctx);
void WriteByteTree(BitWriter& w, const CodeTree& t);
void Encode(BitWriter& w, const CodeTree& t, uint32_t value);

// A 16-bit tree: literal leaves, three escape values, and which escapes are leaves of their own
// (standing for the recent values).
struct BigTree {
  bool present = false;
  CodeTree tree;
  CodeTree low, high;
  uint32_t escape[3] = {0, 1, 2};
  bool escapeLeaf[3] = {false, false, false};
  bool lowPresent = true, highPresent = true;
  uint32_t recent[3] = {0, 0, 0};  // the decoder's recent values, mirrored while encoding
  bool useEscapes = true;          // code a value through its escape leaf when it can
};

BigTree MakeBigTree(const std::vector<uint32_t>& values, Shape shape, int escapeLeaves = 0);
void WriteBigTree(BitWriter& w, const BigTree& t);
void ResetRecent(BigTree& t);
void EncodeValue(BitWriter& w, BigTree& t, uint32_t value);
size_t BigTreeNodeBytes(const BigTree& t);  // 4 per node + 12, or 4 when absent

// ---- Video ------------------------------------------------------------------------------------
enum { Mono = 0, Full = 1, Skip = 2, Solid = 3 };
enum { SubFull = 0, SubHalf = 1, SubDouble = 2 };

struct BlockRun {
  int type = Skip;
  int runIndex = 0;   // into the run-length table: 0..58 give 1..59; 59..63 give 128..2048
  int colour = 0;     // solid runs
  int subMode = SubFull;  // version 4 full runs
  std::vector<uint32_t> values;  // per block, in reading order: mono colour pair then pattern;
                                 // full: the pixel-pair values of its sub-mode
};

uint32_t RunLength(int runIndex);
int RunIndexFor(uint32_t length);  // the index of an exact length, or -1
uint32_t BlockTypeValue(const BlockRun& r);

// Picture of 8-bit indexes, width x height, row-major.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  uint8_t& at(int x, int y) { return px[(size_t)y * width + x]; }
};

// The intended picture after the runs, starting from `previous` (blocks never written keep it).
Picture Render(const std::vector<BlockRun>& runs, const Picture& previous, bool version4);

// Runs that turn `previous` into `target`: skip where a block is unchanged, solid for one colour,
// mono for two, full (or a version 4 sub-mode when it fits) otherwise.
std::vector<BlockRun> EncodeBlocks(const Picture& target, const Picture* previous, bool version4);

// ---- Sound ------------------------------------------------------------------------------------
struct SoundFormat {
  bool stereo = false, sixteen = false;
  int FrameBytes() const { return (stereo ? 2 : 1) * (sixteen ? 2 : 1); }
};

// A Huffman-coded chunk (length word, decoded size U, bit stream, padding) for PCM `pcm` in
// `f`; with `decodedSize` set, U is written as given.
std::vector<uint8_t> HuffmanChunk(const std::vector<uint8_t>& pcm, SoundFormat f, Shape shape,
                                  int64_t decodedSize = -1);
std::vector<uint8_t> PcmChunk(const std::vector<uint8_t>& pcm);
std::vector<uint8_t> CompressedChunk(uint32_t decodedSize, const std::vector<uint8_t>& data);

// ---- Palette ------------------------------------------------------------------------------------
typedef std::vector<uint8_t> Palette;  // 768 bytes of 8-bit components
std::vector<uint8_t> PaletteChunk(const std::vector<uint8_t>& codes);  // byte 0 and padding added
// Codes that turn `previous` into `next` (both widened from 6 bits): keep runs and literals.
std::vector<uint8_t> PaletteCodes(const Palette& previous, const Palette& next);
uint8_t Widen6(uint32_t v);

// ---- Files --------------------------------------------------------------------------------------
struct Frame {
  std::vector<uint8_t> palette;                 // a whole palette chunk, or empty
  std::map<int, std::vector<uint8_t>> sound;    // track -> whole chunk
  std::vector<BlockRun> runs;                        // the video
  std::vector<uint8_t> rawVideo;                // used instead of runs when not empty
  uint32_t sizeFlagBits = 0;                    // low two bits of the size word
};

struct File {
  bool version4 = false;
  uint32_t width = 8, height = 8;
  int32_t frameTime = 66;
  uint32_t fileFlags = 0;      // the ring frame is the last of `frames` when bit 0 is set
  uint32_t trackWords[7] = {0, 0, 0, 0, 0, 0, 0};
  std::vector<Frame> frames;
  Shape shape[4] = {Shape::Balanced, Shape::Balanced, Shape::Balanced, Shape::Balanced};
  int escapeLeaves[4] = {0, 0, 0, 0};  // how many escapes of each tree become leaves
  bool forcePresent[4] = {false, false, false, false};
  int64_t nodeSizes[4] = {-1, -1, -1, -1};  // header node sizes; -1 for the exact need
  std::vector<uint8_t> treesOverride;        // a hand-made trees blob instead of the built one
};

std::vector<uint8_t> Build(File f);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Values each tree needs for the runs of all frames (pattern, colour pair, pixel pair, type).
void CollectValues(const File& f, std::vector<uint32_t> out[4]);

}  // namespace ksx
