/*
 * Builds whole movies in memory, together with the sound and pictures a decoder should give back
 * for them. MakeRuntimeMovie first codes each track into one packet per movie frame and decodes
 * those packets again, so the sound on record is the decoder's output and not the input PCM. It
 * then draws random planes frame by frame, puts the sound packets ahead of the video and hands
 * everything to BuildFixtureMovie. The planes expected of one frame are the reference for the
 * next, so the frames have to be made in order.
 */
#include "tests/codec/runtime/runtime_fixture.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "codec/audio/audio_decoder.h"
#include "codec/video/movie_format.h"
#include "encoder/audio/audio_encoder.h"

namespace {

// One track's packets: per movie frame the coded frames that bring its PCM up to what is due.
struct CodedTrack {
  std::vector<std::vector<uint8_t>> packed;  // per movie frame
  // Bytes of 16-bit PCM, not samples, for the packet at the same index.
  std::vector<uint32_t> decodedSize;
  uint32_t largest = 0;
};

CodedTrack CodeTrack(const RuntimeTrack& t, uint32_t frames, uint32_t num, uint32_t den) {
  CodedTrack out;
  AudioEncoder* e = CreateAudioEncoder(t.rate, t.channels, t.dct);
  if (!e) return out;
  std::vector<uint8_t> buf(AudioEncoderFrameCapacity(e));
  const uint8_t* pcm = (const uint8_t*)t.pcm.data();
  const uint64_t total = t.pcm.size() * 2, perSecond = (uint64_t)t.rate * t.channels * 2;
  const uint64_t lead = (uint64_t)t.rate * t.channels * 3 / 2;
  uint64_t given = 0, consumed = 0;
  for (uint32_t k = 0; k < frames; k++) {
    // For 22050 Hz mono at 25 frames a second the lead is 33075 bytes and each frame adds 1764, so
    // the first packet has to reach 34839 and the second 36603. Dividing the running total, not a
    // per-frame share, keeps rounding errors from adding up.
    uint64_t due = lead + perSecond * (k + 1) * den / num;
    // The last frame takes whatever is left, however much; frames after the PCM has run out get
    // empty packets.
    if (k + 1 == frames || due > total) due = total;
    std::vector<uint8_t> packet;
    uint32_t decoded = 0;
    while (consumed < due) {
      uint32_t room;
      int16_t* slot = AudioEncoderPcmSlot(e, &room);
      // Once all PCM is handed over n is 0, and further calls draw out what the encoder still
      // holds.
      uint32_t n = (uint32_t)(total - given < room ? total - given : room);
      memcpy(slot, pcm + given, n);
      given += n;
      uint32_t used = 0;
      uint32_t bytes = EncodeAudioBlock(e, n, 4, buf.data(), (uint32_t)buf.size(), &used);
      // Without progress the loop would never end; the entries pushed below still keep one per
      // frame.
      if (bytes == 0 || used == 0) break;
      packet.insert(packet.end(), buf.begin(), buf.begin() + bytes);
      // Not reset between frames, so what one packet codes beyond its due is taken off the next.
      consumed += used;
      decoded += used;
    }
    out.packed.push_back(packet);
    out.decodedSize.push_back(decoded);
    if (decoded > out.largest) out.largest = decoded;
  }
  DestroyAudioEncoder(e);
  return out;
}

// What the decoder makes of a track's packets: each block limited to the packet's decoded size.
void DecodeTrack(const RuntimeTrack& t, const CodedTrack& c, std::vector<int16_t>* out,
                 std::vector<uint32_t>* perFrame) {
  // One decoder runs through the packets in order, so state it carries between blocks survives
  // packet borders.
  AudioDecoder* d = CreateAudioDecoder(t.rate, t.channels, t.dct ? kAudioDct : kAudioRealFft);
  for (size_t k = 0; k < c.packed.size(); k++) {
    const uint8_t* p = c.packed[k].data();
    const uint8_t* end = p + c.packed[k].size();
    uint32_t remaining = c.decodedSize[k], got = 0;
    while (remaining > 0 && p < end) {
      AudioBlock b = DecodeAudioBlock(d, p, end);
      // With 1000 bytes remaining, a block of 4096 gives 1000 bytes, which is 500 samples.
      uint32_t n = b.bytes < remaining ? b.bytes : remaining;
      out->insert(out->end(), b.samples, b.samples + n / 2);
      remaining -= n;
      got += n;
      if (b.next <= p) break;
      p = b.next;
    }
    perFrame->push_back(got);
  }
  DestroyAudioDecoder(d);
}

}  // namespace

std::vector<int16_t> SineTone(uint32_t rate, uint32_t channels, double hz, double seconds) {
  // Samples per channel, rounded down: half a second of 22050 Hz stereo gives 11025 here and 22050
  // values in all.
  size_t n = (size_t)(rate * seconds);
  std::vector<int16_t> pcm(n * channels);
  for (size_t i = 0; i < n; i++)
    for (uint32_t ch = 0; ch < channels; ch++)
      pcm[i * channels + ch] = (int16_t)lrint(12288.0 * sin(2 * 3.14159265358979323846 * hz * (double)i / rate));
  return pcm;
}

RuntimeMovie MakeRuntimeMovie(const RuntimeMovieSpec& s) {
  RuntimeMovie out;
  FixtureRng rng{s.seed * 0x9E3779B97F4A7C15ull + 1};
  VideoGeometry g;
  VideoGeometryFor(s.width, s.height, &g);
  FixtureMovie m;
  m.revision = s.revision;
  m.width = s.width;
  m.height = s.height;
  m.rateNumerator = s.rateNumerator;
  m.rateDenominator = s.rateDenominator;
  m.fileFlags = s.fileFlags;
  std::vector<CodedTrack> coded;
  for (const RuntimeTrack& t : s.tracks) {
    coded.push_back(CodeTrack(t, s.frames, s.rateNumerator, s.rateDenominator));
    // Rate and flags share one word, so the rate must not reach into the flag bits.
    uint32_t format = t.rate | (t.sixteenBit ? (uint32_t)Track16Bit : 0u) |
                      (t.channels == 2 ? (uint32_t)TrackStereo : 0u) |
                      (uint32_t)(t.dct ? TrackDct : TrackFft);
    m.tracks.push_back({coded.back().largest, format, t.id});
    out.decoded.emplace_back();
    out.decodedPerFrame.emplace_back();
    DecodeTrack(t, coded.back(), &out.decoded.back(), &out.decodedPerFrame.back());
  }
  FixturePlane y, cr, cb;
  y.Resize(g.codedWidth, g.codedHeight, g.lumaWidth);
  cr.Resize(g.chromaWidth, g.chromaHeight, g.chromaWidth);
  cb.Resize(g.chromaWidth, g.chromaHeight, g.chromaWidth);
  bool grey = (s.fileFlags & FileGrey) != 0;
  // Intra blocks only on keyframes; later frames predict from the one before.
  const uint32_t intra = (1u << 5) | (1u << 6) | (1u << 8) | (1u << 9);
  const uint32_t all = intra | (1u << 0) | (1u << 2) | (1u << 4) | (1u << 7);
  // Revisions other than 'i' are held to these types: their keyframes are left with bit 5 alone,
  // their later frames with bits 0, 2, 4, 5 and 7.
  uint32_t old = s.revision == 'i' ? ~0u : (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 7);
  for (uint32_t k = 0; k < s.frames; k++) {
    bool key = s.keyframesOnly || k == 0;
    uint32_t mask = (key ? intra : all) & old;
    if (!mask) mask = 1u << 5;
    // The chroma planes are drawn for grey movies too, which keeps the random sequence, and so the
    // luma, the same for a given seed.
    FixturePlaneBits py = RandomFixturePlane(rng, g.codedWidth, g.codedHeight, y, mask);
    FixturePlaneBits pr = RandomFixturePlane(rng, g.chromaWidth, g.chromaHeight, cr, mask);
    FixturePlaneBits pb = RandomFixturePlane(rng, g.chromaWidth, g.chromaHeight, cb, mask);
    FixtureFrame f;
    f.keyframe = key;
    for (size_t t = 0; t < coded.size(); t++)
      AppendAudioPacket(&f.packet, coded[t].decodedSize[k], coded[t].packed[k]);
    std::vector<uint8_t> video =
        FixtureVideo(s.revision, nullptr, py.bits, grey ? nullptr : &pr.bits, grey ? nullptr : &pb.bits);
    f.packet.insert(f.packet.end(), video.begin(), video.end());
    m.frames.push_back(f);
    y = py.expected;
    cr = pr.expected;
    cb = pb.expected;
    out.y.push_back(y);
    out.cr.push_back(cr);
    out.cb.push_back(cb);
  }
  out.file = BuildFixtureMovie(m);
  return out;
}

