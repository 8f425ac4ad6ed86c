// Putting fixture blocks: each block type's bundle values and block data in the order the decoder
// takes them, and its reconstruction by the rules of the format.
#include "tests/encoder/video/video_fixture.h"

#include <string.h>

#include "codec/video/idct.h"
#include "codec/video/movie_format.h"
#include "codec/video/tables.h"
#include "encoder/video/coefficient_writer.h"

namespace {

// The whole block must lie inside both planes, and the planes must be distinct, as memcpy does not
// allow overlap.
void CopyBlock(FixturePlane* dst, uint32_t x, uint32_t y, const FixturePlane& src, uint32_t sx,
               uint32_t sy) {
  for (uint32_t v = 0; v < 8; v++) memcpy(dst->At(x, y + v), src.At(sx, sy + v), 8);
}

// The 8x8 pixels of the types that also exist at half resolution, put and reconstructed.
void PutHalfBlock(PlaneWriter* w, const FixtureBlock& b, uint32_t type, uint8_t out[64]) {
  BitWriter& bits = PlaneWriterBlockData(w);
  switch (type) {
    case 3: {
      PutBits(bits, b.scan, 4);
      const uint8_t* scan = RunBlockScans[b.scan];
      // i counts pixels placed along the scan and c counts colours used. They part ways because a
      // single-colour run moves i by its length but c by one.
      uint32_t i = 0, c = 0;
      for (uint32_t r = 0; r < b.runs; r++) {
        uint32_t n = b.runLength[r];
        PutBits(bits, b.runSingle[r] ? 1 : 0, 1);
        // Runs are stored less one, so lengths 1 to 16 become 0 to 15.
        PlaneWriterValue(w, BundleRuns, (int32_t)n - 1);
        if (b.runSingle[r]) PlaneWriterValue(w, BundleColours, b.colours[c]);
        for (uint32_t j = 0; j < n; j++) {
          if (!b.runSingle[r]) PlaneWriterValue(w, BundleColours, b.colours[c + j]);
          out[scan[i + j]] = b.colours[b.runSingle[r] ? c : c + j];
        }
        c += b.runSingle[r] ? 1 : n;
        i += n;
      }
      // Runs that stop at 63 leave one pixel, which has a colour but no run of its own.
      // RandomFixtureBlock ends its runs at 63 or 64, so both endings occur.
      if (i == 63) {
        PlaneWriterValue(w, BundleColours, b.colours[c]);
        out[scan[63]] = b.colours[c];
      }
      break;
    }
    case 6:
      PlaneWriterValue(w, BundleColours, b.colours[0]);
      memset(out, b.colours[0], 64);
      break;
    case 8:
      PlaneWriterValue(w, BundleColours, b.colours[0]);
      PlaneWriterValue(w, BundleColours, b.colours[1]);
      for (uint32_t v = 0; v < 8; v++) {
        PlaneWriterValue(w, BundlePatterns, b.patterns[v]);
        // The lowest pattern bit is the leftmost pixel: pattern 1 gives colour 1 at the left and
        // colour 0 in the other seven places.
        for (uint32_t u = 0; u < 8; u++) out[8 * v + u] = b.colours[(b.patterns[v] >> u) & 1];
      }
      break;
    case 9:
      for (uint32_t i = 0; i < 64; i++) PlaneWriterValue(w, BundleColours, b.colours[i]);
      memcpy(out, b.colours, 64);
      break;
    default:
      break;
  }
}

// The first coefficient travels in its own bundle, while the coefficient code and then the
// quantiser index go into the block data. The index has four bits, so q must stay within 0 to 15.
void PutCoefficients(PlaneWriter* w, const FixtureBlock& b, uint32_t dcBundle) {
  PlaneWriterValue(w, dcBundle, b.coefficients[0]);
  WriteCoefficients(b.coefficients, PlaneWriterBlockData(w));
  PutBits(PlaneWriterBlockData(w), b.q, 4);
}

void RandomCoefficients(FixtureRng& rng, FixtureBlock* b, bool inter) {
  memset(b->coefficients, 0, sizeof b->coefficients);
  // An intra block's first coefficient is a level and not negative; an inter block's is a
  // difference and takes either sign.
  b->coefficients[0] = (int16_t)(inter ? rng.Range(-1023, 1023) : rng.Range(0, 2047));
  // A quarter of the blocks are certain to have only the first coefficient. Positions may be drawn
  // twice, so count is an upper bound on the others.
  uint32_t count = rng.Below(4) == 0 ? 0 : rng.Below(20);
  for (uint32_t i = 0; i < count; i++) {
    int32_t top = rng.Range(0, rng.Below(8) == 0 ? 10 : 5);
    // Gives a magnitude with exactly top + 1 bits, so it is not zero: top = 5 gives 32 to 63, and
    // the rare top = 10 gives 1024 to 2047.
    int32_t v = (1 << top) + rng.Range(0, (1 << top) - 1);
    b->coefficients[1 + rng.Below(63)] = (int16_t)(rng.Below(2) ? -v : v);
  }
  b->q = rng.Below(16);
}

}  // namespace

void PutFixtureBlock(PlaneWriter* w, const FixtureBlock& b, uint32_t x, uint32_t y,
                     const FixturePlane& ref, FixturePlane* expected) {
  BitWriter& bits = PlaneWriterBlockData(w);
  // The type is put for both block rows of a scaled area, although the lower row then returns with
  // nothing further written.
  PlaneWriterValue(w, BundleBlockTypes, b.type);
  uint8_t block[64];
  switch (b.type) {
    case 0:
      CopyBlock(expected, x, y, ref, x, y);
      return;
    case 1:
      // This test relies on scaled areas starting at even block rows, which RandomFixturePlane
      // ensures.
      if ((y / 8) % 2 == 1) return;  // the lower half of an area the row above wrote
      PlaneWriterValue(w, BundleSubBlockTypes, b.subType);
      // Coefficients are transformed straight into the 16x16 area. The other subtypes make 8x8
      // pixels first, which are then doubled.
      if (b.subType == 5) {
        PutCoefficients(w, b, BundleIntraDC);
        InverseDctDoubled(b.coefficients, b.q, expected->At(x, y), expected->pitch);
        return;
      }
      PutHalfBlock(w, b, b.subType, block);
      // Each source pixel fills a 2x2 square: i = 5, j = 9 reads block[8 * 2 + 4].
      for (uint32_t i = 0; i < 16; i++)
        for (uint32_t j = 0; j < 16; j++) *expected->At(x + j, y + i) = block[8 * (i / 2) + j / 2];
      return;
    case 2:
    case 4:
    case 7: {
      PlaneWriterValue(w, BundleXOffsets, b.dx);
      PlaneWriterValue(w, BundleYOffsets, b.dy);
      // The displaced block must lie wholly inside the reference; nothing here checks it, so the
      // offsets have to be chosen that way, as RandomFixtureBlock does.
      const uint8_t* prediction = ref.At(x + b.dx, y + b.dy);
      if (b.type == 2) {
        CopyBlock(expected, x, y, ref, x + b.dx, y + b.dy);
      } else if (b.type == 7) {
        PutCoefficients(w, b, BundleInterDC);
        InverseDctAdd(b.coefficients, b.q, expected->At(x, y), expected->pitch, prediction,
                      ref.pitch);
      } else {
        // The residue code written whole, then cut where the decoder stops with this limit.
        uint8_t scratch[512];
        BitWriter full;
        BitWriterInit(&full, scratch, sizeof scratch);
        WriteResidue(b.residue, full);
        BitWriterFinish(full);
        BitReader back;
        BitReaderInit(&back, scratch, scratch + full.stored);
        int8_t seen[64];
        // Reading back yields both the amount of code this limit consumes and the residue a
        // decoder ends up with. A low limit can stop before the full residue is known, which is
        // why the reconstruction uses seen and not b.residue.
        uint64_t used = ReadBackResidue(b.limit, back, seen);
        PutBits(bits, b.limit, 7);
        // The first read moved the reader, so it starts again before exactly the consumed part is
        // copied.
        BitReaderInit(&back, scratch, scratch + full.stored);
        CopyBits(bits, back, used);
        // The sum wraps modulo 256: a residue of -1 becomes 255, and 10 + 255 is stored as 9.
        for (uint32_t v = 0; v < 8; v++)
          for (uint32_t u = 0; u < 8; u++)
            *expected->At(x + u, y + v) =
                (uint8_t)(prediction[v * ref.pitch + u] + (uint8_t)seen[8 * v + u]);
      }
      return;
    }
    case 5:
      PutCoefficients(w, b, BundleIntraDC);
      InverseDctWrite(b.coefficients, b.q, expected->At(x, y), expected->pitch);
      return;
    case 3:
    case 6:
    case 8:
    case 9:
      PutHalfBlock(w, b, b.type, block);
      for (uint32_t v = 0; v < 8; v++) memcpy(expected->At(x, y + v), block + 8 * v, 8);
      return;
    default:
      return;  // 10 and 11 write nothing
  }
}

// Offsets, colours and patterns are drawn whatever the type, and the switch adds what the
// particular kind needs. The reference supplies only its size, as the limit for the offsets.
FixtureBlock RandomFixtureBlock(FixtureRng& rng, uint32_t type, uint32_t x, uint32_t y,
                                const FixturePlane& ref) {
  FixtureBlock b;
  b.type = type;
  uint32_t kind = type;
  if (type == 1) {
    // These are the kinds that PutFixtureBlock can write at double size; none of them reads the
    // reference.
    static const uint32_t kSubTypes[5] = {3, 5, 6, 8, 9};
    b.subType = kSubTypes[rng.Below(5)];
    kind = b.subType;
  }
  // Offsets that keep the source inside the reference.
  int32_t lowX = (int32_t)x < 15 ? -(int32_t)x : -15, lowY = (int32_t)y < 15 ? -(int32_t)y : -15;
  // Eight pixels must still fit after the move. In a reference 64 wide, x = 56 allows -15 to 0 and
  // x = 0 allows 0 to 15.
  int32_t highX = (int32_t)(ref.width - 8 - x), highY = (int32_t)(ref.height - 8 - y);
  b.dx = rng.Range(lowX, highX < 15 ? highX : 15);
  b.dy = rng.Range(lowY, highY < 15 ? highY : 15);
  if (rng.Below(4) == 0) b.dx = b.dy = 0;
  for (uint32_t i = 0; i < 64; i++) b.colours[i] = (uint8_t)rng.Next();
  // A third of the blocks get colours within two steps of a base, wrapping past 255, so that
  // nearly flat content occurs beside noise.
  if (rng.Below(3) == 0) {
    uint8_t base = (uint8_t)rng.Next();
    for (uint32_t i = 0; i < 64; i++) b.colours[i] = (uint8_t)(base + rng.Below(3));
  }
  for (uint32_t i = 0; i < 8; i++) b.patterns[i] = (uint8_t)rng.Next();
  switch (kind) {
    case 3: {
      b.scan = rng.Below(16);
      uint32_t i = 0;
      // Stops at 63 as well as 64, because the last pixel may go without a run. At i = 60 the
      // longest run is 4, so the block cannot overflow.
      while (i < 63) {
        uint32_t most = 64 - i < 16 ? 64 - i : 16;
        uint32_t n = rng.Below(3) == 0 ? most : 1 + rng.Below(most);
        b.runLength[b.runs] = (uint8_t)n;
        b.runSingle[b.runs] = rng.Below(2) == 0;
        b.runs++;
        i += n;
      }
      break;
    }
    case 4: {
      bool any = false;
      uint32_t density = 1 + rng.Below(8), top = rng.Below(8);
      for (uint32_t i = 0; i < 64; i++) {
        // With top = 7 the range is -128 to 127, just what an int8_t holds. The density lets
        // between one and eight eighths of the positions draw a value.
        int32_t v = rng.Below(8) < density ? rng.Range(-(1 << top), (1 << top) - 1) : 0;
        b.residue[i] = (int8_t)v;
        any = any || v != 0;
      }
      // Keeps the residue from being all zero by setting one random position.
      if (!any) b.residue[rng.Below(64)] = (int8_t)(rng.Below(2) ? -128 : 1);
      // The limit is written in seven bits, so 127 is the largest; a quarter of the blocks take it
      // outright.
      b.limit = rng.Below(4) == 0 ? 127 : rng.Below(128);
      break;
    }
    case 5:
    case 7:
      RandomCoefficients(rng, &b, kind == 7);
      break;
    default:
      break;
  }
  return b;
}

// The writer works inside these two vectors until Finish, so neither may be resized in between.
// Eight spare bytes allow the work area to start on an 8-byte boundary.
void FixturePlaneWriter::Start(uint32_t width, uint32_t height) {
  work.assign(PlaneWriterWorkBytes(width, height) + 8, 0);
  blockData.assign((size_t)width * height * 8 + 4096, 0);
  // Low address bits of 3 move the start up by 5; an aligned address moves by 0.
  uint8_t* aligned = work.data() + ((8 - ((uintptr_t)work.data() & 7)) & 7);
  PlaneWriterStart(&writer, width, height, aligned, blockData.data(), blockData.size());
}

// Reserves four bytes a pixel plus a fixed margin for the writer, then trims the result to the
// bytes it reports.
std::vector<uint8_t> FixturePlaneWriter::Finish() {
  std::vector<uint8_t> out((size_t)writer.width * writer.height * 4 + 4096);
  size_t bytes = PlaneWriterFinish(&writer, out.data(), out.size());
  out.resize(bytes);
  return out;
}

// Settles the type of every block before writing any, since a scaled area claims blocks in the row
// below. The second pass writes row by row, building the bits and the expected picture together.
FixturePlaneBits RandomFixturePlane(FixtureRng& rng, uint32_t width, uint32_t height,
                                    const FixturePlane& ref, uint32_t typeMask) {
  FixturePlaneBits result;
  result.expected.Resize(width, height, ref.pitch);
  uint32_t columns = width / 8, rows = height / 8;
  // Scaled areas first: whole 16x16 areas at even block rows and columns.
  std::vector<uint8_t> types((size_t)columns * rows, 0);
  std::vector<uint32_t> allowed;
  // Type 1 is kept out of the single-block choice because it needs a free 2x2 group of blocks.
  // Types from 10 up are not drawn.
  for (uint32_t t = 0; t < 10; t++)
    if (typeMask & (1u << t) && t != 1) allowed.push_back(t);
  for (uint32_t r = 0; r < rows; r++)
    for (uint32_t c = 0; c < columns; c++) {
      uint8_t& t = types[(size_t)r * columns + c];
      // An area begun to the left or in the row above has already claimed this block.
      if (t == 1) continue;
      bool area = r % 2 == 0 && c % 2 == 0 && r + 1 < rows && c + 1 < columns;
      // With other types allowed, one candidate place in five becomes a scaled area. If type 1 is
      // the only one allowed, every place that fits is scaled, and blocks left over at an odd edge
      // fall back to type 0.
      if ((typeMask & 2) && area && (allowed.empty() || rng.Below(5) == 0)) {
        types[(size_t)r * columns + c] = types[(size_t)r * columns + c + 1] = 1;
        types[(size_t)(r + 1) * columns + c] = types[(size_t)(r + 1) * columns + c + 1] = 1;
        continue;
      }
      t = allowed.empty() ? 0 : (uint8_t)allowed[rng.Below((uint32_t)allowed.size())];
    }
  FixturePlaneWriter w;
  w.Start(width, height);
  for (uint32_t r = 0; r < rows; r++) {
    for (uint32_t c = 0; c < columns;) {
      uint32_t t = types[(size_t)r * columns + c];
      FixtureBlock b = RandomFixtureBlock(rng, t, 8 * c, 8 * r, ref);
      PutFixtureBlock(&w.writer, b, 8 * c, 8 * r, ref, &result.expected);
      // A scaled block spans two columns, so it is put once per block row and its right half is
      // skipped.
      c += t == 1 ? 2 : 1;
    }
    w.EndRow();
  }
  result.bits = w.Finish();
  result.types = types;
  return result;
}

// ---- Movie files ---------------------------------------------------------------------------

namespace {

// Lowest byte first, whatever the machine's own byte order.
void Append32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; i++) out->push_back((uint8_t)(v >> (8 * i)));
}

// Overwrites four bytes already present, for words whose values are known only after later data
// has been appended.
void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*out)[at + i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

// A length word holds the plane's size plus 4, so 100 bytes of alpha are announced as 104. Alpha
// gets one in every revision, Y only in revision i, and the chroma planes follow without any.
std::vector<uint8_t> FixtureVideo(char revision, const std::vector<uint8_t>* alpha,
                                  const std::vector<uint8_t>& y, const std::vector<uint8_t>* cr,
                                  const std::vector<uint8_t>* cb) {
  std::vector<uint8_t> out;
  if (alpha) {
    Append32(&out, (uint32_t)alpha->size() + 4);
    out.insert(out.end(), alpha->begin(), alpha->end());
  }
  if (revision == 'i') Append32(&out, (uint32_t)y.size() + 4);
  out.insert(out.end(), y.begin(), y.end());
  if (cr) out.insert(out.end(), cr->begin(), cr->end());
  if (cb) out.insert(out.end(), cb->begin(), cb->end());
  return out;
}

void AppendAudioPacket(std::vector<uint8_t>* packet, uint32_t decodedSize,
                       const std::vector<uint8_t>& packed) {
  // A track with no data is a lone zero word, without a decoded size.
  if (packed.empty()) {
    Append32(packet, 0);
    return;
  }
  // The size covers the decoded-size word behind it: 12 packed bytes give 16, then the decoded
  // size, then the data.
  Append32(packet, (uint32_t)packed.size() + 4);
  Append32(packet, decodedSize);
  packet->insert(packet->end(), packed.begin(), packed.end());
}

// Lays the file out front to back with zeros for the header and index, then fills these in once
// packet offsets and the total size are known.
std::vector<uint8_t> BuildFixtureMovie(const FixtureMovie& m) {
  uint32_t frames = (uint32_t)m.frames.size();
  // The declared count is raised to at least the real one, so that the index has room for every
  // frame.
  uint32_t declared = m.declared > frames ? m.declared : frames;
  uint32_t tracks = (uint32_t)m.tracks.size();
  std::vector<uint8_t> out;
  Append32(&out, 'Z' | 'I' << 8 | 'V' << 16 | (uint32_t)(uint8_t)m.revision << 24);
  for (int i = 0; i < 10; i++) Append32(&out, 0);
  for (const FixtureTrack& t : m.tracks) Append32(&out, t.largestDecoded);
  for (const FixtureTrack& t : m.tracks) Append32(&out, t.format);
  for (const FixtureTrack& t : m.tracks) Append32(&out, t.id);
  size_t index = out.size();
  // One entry more than the declared frames, since each frame ends where the next entry points.
  for (uint32_t i = 0; i <= declared; i++) Append32(&out, 0);
  uint32_t largest = 0;
  for (uint32_t k = 0; k < frames; k++) {
    // Bit 0 of an entry marks a keyframe, so offsets must be even and packets need an even length.
    Put32(&out, index + 4 * k, (uint32_t)out.size() | (m.frames[k].keyframe ? 1 : 0));
    out.insert(out.end(), m.frames[k].packet.begin(), m.frames[k].packet.end());
    if (m.frames[k].packet.size() > largest) largest = (uint32_t)m.frames[k].packet.size();
  }
  // Closes the last real frame. When more frames are declared than given, the entries beyond this
  // one stay zero.
  Put32(&out, index + 4 * frames, (uint32_t)out.size());
  // The size leaves out the signature and the size word itself: a file of 1000 bytes stores 992.
  const uint32_t header[10] = {(uint32_t)out.size() - 8, frames, largest, declared, m.width,
                               m.height, m.rateNumerator, m.rateDenominator, m.fileFlags, tracks};
  for (int i = 0; i < 10; i++) Put32(&out, 4 + 4 * (size_t)i, header[i]);
  return out;
}

// Makes each frame's planes from the previous frame's expected planes, so the file and the
// returned pictures follow the same prediction chain as a decoder.
FixtureRandomMovie RandomFixtureMovie(FixtureRng& rng, char revision, uint32_t width,
                                      uint32_t height, uint32_t frames, uint32_t fileFlags,
                                      uint32_t typeMask, uint32_t tracks) {
  FixtureRandomMovie out;
  VideoGeometry g;
  VideoGeometryFor(width, height, &g);
  FixtureMovie m;
  m.revision = revision;
  m.width = width;
  m.height = height;
  m.fileFlags = fileFlags;
  for (uint32_t t = 0; t < tracks; t++)
    m.tracks.push_back({4096, 22050 | (t % 2 ? TrackDct : TrackFft | Track16Bit), 100 + t});
  FixturePlane y, cr, cb, alpha;
  y.Resize(g.codedWidth, g.codedHeight, g.lumaWidth);
  alpha.Resize(g.codedWidth, g.codedHeight, g.lumaWidth);
  cr.Resize(g.chromaWidth, g.chromaHeight, g.chromaWidth);
  cb.Resize(g.chromaWidth, g.chromaHeight, g.chromaWidth);
  bool withAlpha = (fileFlags & FileAlpha) != 0, grey = (fileFlags & FileGrey) != 0;
  // The older revisions' Colours coding differs: keep them to blocks without Colours values.
  uint32_t mask = revision == 'i' ? typeMask : typeMask & ((1u << 0) | (1u << 2) | (1u << 4) |
                                                          (1u << 5) | (1u << 7));
  for (uint32_t k = 0; k < frames; k++) {
    // The first frame has nothing to predict from, so types 0, 2, 4 and 7 are removed: mask 0x3FF
    // becomes 0x36A. In the older revisions this leaves type 5 at most, which is also the fallback
    // for an empty mask.
    uint32_t frameMask = k == 0 ? mask & ~((1u << 0) | (1u << 2) | (1u << 4) | (1u << 7)) : mask;
    if (frameMask == 0) frameMask = 1u << 5;
    FixturePlaneBits a, py = RandomFixturePlane(rng, g.codedWidth, g.codedHeight, y, frameMask);
    if (withAlpha) a = RandomFixturePlane(rng, g.codedWidth, g.codedHeight, alpha, frameMask);
    // Chroma is drawn for grey movies too, so the random sequence does not depend on that flag;
    // its bits are then left out of the packet.
    FixturePlaneBits pr = RandomFixturePlane(rng, g.chromaWidth, g.chromaHeight, cr, frameMask);
    FixturePlaneBits pb = RandomFixturePlane(rng, g.chromaWidth, g.chromaHeight, cb, frameMask);
    FixtureFrame f;
    f.keyframe = k == 0;
    for (uint32_t t = 0; t < tracks; t++) {
      // The length is 0 to 20 bytes in steps of four, and 0 yields the packet of a silent track.
      // The bytes are noise, so they do not decode to meaningful sound.
      std::vector<uint8_t> packed(4 * rng.Below(6));
      for (auto& b : packed) b = (uint8_t)rng.Next();
      AppendAudioPacket(&f.packet, 4 * rng.Below(1024), packed);
    }
    std::vector<uint8_t> video = FixtureVideo(revision, withAlpha ? &a.bits : nullptr, py.bits,
                                              grey ? nullptr : &pr.bits, grey ? nullptr : &pb.bits);
    f.packet.insert(f.packet.end(), video.begin(), video.end());
    m.frames.push_back(f);
    // Only planes that went into the packet move on; for the others the reference stays as it was.
    y = py.expected;
    if (withAlpha) alpha = a.expected;
    if (!grey) {
      cr = pr.expected;
      cb = pb.expected;
    }
    // Copies are kept after the update, so entry k holds the planes expected once frame k has been
    // decoded.
    out.y.push_back(y);
    out.alpha.push_back(alpha);
    out.cr.push_back(cr);
    out.cb.push_back(cb);
  }
  out.file = BuildFixtureMovie(m);
  return out;
}

// The vectors own the memory, while set, map and bundles point into it, so the vectors must keep
// their storage for as long as those are used. Two frame sets let one be decoded while the other
// is the reference.
FixtureFrameBuffers::FixtureFrameBuffers(const VideoGeometry& geometry) : g(geometry) {
  for (int i = 0; i < 2; i++) {
    blocks[i].assign(FrameSetBytes(g), 0);
    alphas[i].assign(AlphaPlaneBytes(g), 0);
    FrameSetPlace(blocks[i].data(), alphas[i].data(), g, &set[i]);
  }
  dirty.assign(DirtyMapBytes(g), 0);
  map = DirtyMapPlace(dirty.data(), g);
  bundleBlock.assign(BundleBuffersBytes(g.lumaWidth), 0);
  BundleBuffersPlace(bundleBlock.data(), g.lumaWidth, &bundles);
}
