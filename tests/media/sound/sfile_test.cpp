// The sound input's own rules: WAV chunks that lie or stop early, the request rounded to whole
// frames, the switches, Kestrix tracks (files from the test-only Kestrix writer), and the track
// access operations that are pure functions of a movie's tables.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/track_access.h"
#include "include/qelutil.h"
#include "tests/oldformat/ksx_writer.h"

namespace {

// Writes small sound files into the temp directory, opens them through SFileOpen and compares what
// SFileGet delivers with bytes worked out beforehand. Chunk, Fmt and Riff build WAV images in
// memory, WriteFile puts them on disk, and ReadAll drains a record until a read gives 0. Error
// texts arrive through Collect in g_reports, which the tests share, so it is cleared before
// reports are counted afresh. The last two tests need no file: they call the track functions on a
// FakeMovie, whose tables are built in memory.
std::vector<std::string> g_reports;

// Texts of a kind other than 2 are dropped, so the size of g_reports counts kind 2 alone. The text
// is copied into a string and need not outlive the call.
int32_t QELAPI Collect(const char* text, int32_t kind) {
  if (kind == 2) g_reports.push_back(text);
  return 0;
}

// The process id keeps test runs going on side by side out of each other's files. An empty TMPDIR
// counts as unset.
std::string TempName(const char* leaf) {
  const char* dir = getenv("TMPDIR");
  std::string d = dir && *dir ? dir : "/tmp";
  return d + "/qel_sfile_" + std::to_string((long)getpid()) + "_" + leaf;
}

// Low byte first whatever the host's byte order: 0x7FFFF000 is stored as 00 F0 FF 7F.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back((uint8_t)(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
// The length is written as given and never compared with the body, which lets a test announce more
// than it stores. No pad byte is added either; a caller with an odd body appends its own.
void Chunk(std::vector<uint8_t>& v, const char* id, uint32_t length, const std::vector<uint8_t>& body) {
  v.insert(v.end(), id, id + 4);
  Put32(v, length);
  v.insert(v.end(), body.begin(), body.end());
}
// The byte rate and the frame size follow from the other fields: 22050 Hz, 2 channels and 16 bits
// give 88200 and 4.
std::vector<uint8_t> Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
  std::vector<uint8_t> f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, channels * bits / 8);
  Put16(f, bits);
  return f;
}
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
  // The size counts the four bytes of WAVE as well as the chunks. It is true even when a chunk
  // inside lies about its own length.
  Put32(v, (uint32_t)chunks.size() + 4);
  v.insert(v.end(), {'W', 'A', 'V', 'E'});
  v.insert(v.end(), chunks.begin(), chunks.end());
  return v;
}

// A failed ASSERT here leaves only this helper, so the calling test still runs on. Opening with
// "wb" empties an earlier file of the same name, and an empty vector leaves a file of length 0.
void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(name.c_str(), "wb");
  ASSERT_TRUE(f);
  if (!bytes.empty()) {
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  fclose(f);
}

// The piece must hold at least one output frame, since a smaller request gives 0 and would look
// like the end of the sound. The guard stops a reader that never returns 0 after a million reads.
std::vector<uint8_t> ReadAll(SFileRecord* r, uint32_t piece = 4096) {
  std::vector<uint8_t> all, buf(piece);
  for (int guard = 0; guard < 1000000; guard++) {
    uint32_t got = SFileGet(r, buf.data(), piece);
    all.insert(all.end(), buf.begin(), buf.begin() + got);
    if (got == 0) break;
  }
  return all;
}

// Both steps in use, 3 and 7, are odd, so the values repeat only after 256 bytes and sound
// delivered a few bytes off its place does not compare equal.
std::vector<uint8_t> Ramp(size_t n, uint8_t step = 3) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(i * step + 1);
  return v;
}

TEST(SFileWave, ChunksThatLieOrEndEarly) {
  std::vector<uint8_t> pcm = Ramp(400);
  std::vector<uint8_t> odd = {'x'};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool opens;
    std::vector<uint8_t> delivered;
  };
  std::vector<uint8_t> lying, fmtShort, pad, beforeFmt, huge, truncatedFmt, cut;
  Chunk(lying, "fmt ", 16, Fmt(1, 1, 8000, 8));
  Chunk(lying, "data", 0x7FFFF000u, pcm);  // a pipe's size: the real length is delivered
  std::vector<uint8_t> fmt8 = Fmt(1, 1, 8000, 8);
  // Fourteen bytes leave out the last field, the bits per sample. The chunk's length agrees with
  // its body, so the shortness alone is what gets the file refused.
  Chunk(fmtShort, "fmt ", 14, std::vector<uint8_t>(fmt8.begin(), fmt8.begin() + 14));
  Chunk(fmtShort, "data", 400, pcm);
  Chunk(pad, "LIST", 1, odd);  // odd sizes are padded to even
  // The pad byte is not counted in the LIST length of 1. A reader that steps over 9 bytes instead
  // of 10 would look for "fmt " one byte too early.
  pad.push_back(0);
  Chunk(pad, "fmt ", 16, Fmt(1, 1, 8000, 8));
  Chunk(pad, "data", 400, pcm);
  Chunk(beforeFmt, "data", 400, pcm);
  Chunk(beforeFmt, "fmt ", 16, Fmt(1, 1, 8000, 8));
  Chunk(huge, "fmt ", 16, Fmt(1, 1, 8000, 8));
  // Rounded up to even in 32 bits, this length would become 0 and the data chunk right behind it
  // would be found. The expected refusal rules that out.
  Chunk(huge, "junk", 0xFFFFFFFFu, {});  // runs past the end: no data chunk is ever found
  Chunk(huge, "data", 400, pcm);
  truncatedFmt.insert(truncatedFmt.end(), {'f', 'm', 't', ' '});
  Put32(truncatedFmt, 16);
  // Three bytes follow a header that announces sixteen, and the file ends there.
  truncatedFmt.insert(truncatedFmt.end(), {1, 0, 1});
  Chunk(cut, "fmt ", 16, Fmt(1, 1, 8000, 8));
  Chunk(cut, "data", 400, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 150));
  Case cases[] = {
      {"a data size past the end", Riff(lying), true, pcm},
      {"a short fmt chunk", Riff(fmtShort), false, {}},
      {"odd chunks padded", Riff(pad), true, pcm},
      {"data before fmt", Riff(beforeFmt), false, {}},
      {"a chunk size that wraps", Riff(huge), false, {}},
      {"a cut fmt chunk", Riff(truncatedFmt), false, {}},
      {"data cut short", Riff(cut), true, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 150)},
      {"24-bit", Riff([] { std::vector<uint8_t> v; Chunk(v, "fmt ", 16, Fmt(1, 1, 8000, 24)); Chunk(v, "data", 6, {1, 2, 3, 4, 5, 6}); return v; }()), false, {}},
      {"six channels", Riff([] { std::vector<uint8_t> v; Chunk(v, "fmt ", 16, Fmt(1, 6, 8000, 16)); Chunk(v, "data", 12, std::vector<uint8_t>(12)); return v; }()), false, {}},
      {"not PCM", Riff([] { std::vector<uint8_t> v; Chunk(v, "fmt ", 16, Fmt(3, 1, 8000, 16)); Chunk(v, "data", 4, std::vector<uint8_t>(4)); return v; }()), false, {}},
      {"rate 0", Riff([] { std::vector<uint8_t> v; Chunk(v, "fmt ", 16, Fmt(1, 1, 0, 16)); Chunk(v, "data", 4, std::vector<uint8_t>(4)); return v; }()), false, {}},
      {"RIFF cut", {'R', 'I', 'F', 'F', 4, 0}, false, {}},
      {"empty", {}, false, {}},
  };
  std::string name = TempName("case.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(name, c.file);
    g_reports.clear();
    SFileRecord* r = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Collect);
    ASSERT_EQ(r != nullptr, c.opens);
    if (!r) {
      // A refused open reports once, no more and no less; the list was cleared for this case just
      // before the open.
      ASSERT_EQ(g_reports.size(), 1u);
      EXPECT_EQ(g_reports[0], "Error opening the audio input file.");
      continue;
    }
    EXPECT_STREQ(r->kindName, "Wave");
    // Requests of 64 bytes do not divide the sound evenly: 400 bytes come as six full pieces and
    // one of 16, so the short last read is covered too.
    EXPECT_EQ(ReadAll(r, 64), c.delivered);
    EXPECT_EQ(r->finished, 1u);
    // Once the sound has ended, a request for nothing with a null buffer still gives 0.
    EXPECT_EQ(SFileGet(r, nullptr, 0), 0u);
    SFileClose(r);
  }
  remove(name.c_str());
}

TEST(SFileWave, WholeFramesAndReset) {
  std::vector<uint8_t> chunks;
  std::vector<uint8_t> pcm = Ramp(4000, 7);
  Chunk(chunks, "fmt ", 16, Fmt(1, 2, 22050, 16));
  Chunk(chunks, "data", 4000, pcm);
  std::string name = TempName("stereo.wav");
  WriteFile(name, Riff(chunks));
  SFileRecord* r = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->outputFrameBytes, 4u);
  std::vector<uint8_t> buf(1001);
  EXPECT_EQ(SFileGet(r, buf.data(), 1001), 1000u);  // a request of 1001 bytes delivers 1000
  EXPECT_EQ(0, memcmp(buf.data(), pcm.data(), 1000));
  // Three bytes are less than one 4-byte frame, so nothing is delivered although 3000 bytes
  // remain. A result of 0 therefore does not prove the end of the sound.
  EXPECT_EQ(SFileGet(r, buf.data(), 3), 0u);
  std::vector<uint8_t> rest = ReadAll(r, 1001);
  // 1000 bytes were read before and 3000 come now, so the request for 3 bytes used up none of the
  // 4000.
  EXPECT_EQ(rest.size(), 3000u);
  SFileReset(r);
  EXPECT_EQ(r->finished, 0u);
  // The reset puts back the full count and clears the finished mark, after which the whole sound
  // can be read again in pieces of another size.
  EXPECT_EQ(r->bytesLeft, 4000u);
  EXPECT_EQ(ReadAll(r, 640), pcm);
  SFileClose(r);
  // A name without extension is looked for with ".wav".
  std::string bare = name.substr(0, name.size() - 4);
  r = SFileOpen(bare.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(r);
  // The record keeps the name that was found, with its extension, and not the one passed in.
  EXPECT_EQ(std::string(r->name), name);
  SFileClose(r);
  remove(name.c_str());
}

TEST(SFileWave, RawFormats) {
  std::string name = TempName("raw.pcm");
  std::vector<uint8_t> pcm = Ramp(1000);
  WriteFile(name, pcm);
  // The format word holds the rate times 8; its low bits choose stereo (1) and 16 bits (2). So
  // 11025 * 8 + 3 is 16-bit stereo, 8000 * 8 is 8-bit mono, and 6 has nothing left for the rate.
  // The field from is the skip that really takes effect.
  struct Case {
    uint32_t format, skip;
    bool opens;
    uint32_t rate, bits, channels;
    size_t from;
  } cases[] = {
      {11025 * 8 + 3, 0, true, 11025, 16, 2, 0},
      {8000 * 8, 10, true, 8000, 8, 1, 10},
      {8000 * 8 + 2, 5000, true, 8000, 16, 1, 999},  // the skip stops at the last byte
      {6, 0, false, 0, 0, 0, 0},                      // a rate of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    SFileRecord* r = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, c.format, c.skip, 0, nullptr);
    ASSERT_EQ(r != nullptr, c.opens);
    if (!r) continue;
    EXPECT_EQ(r->sourceRate, c.rate);
    EXPECT_EQ(r->sourceBits, c.bits);
    EXPECT_EQ(r->sourceChannels, c.channels);
    std::vector<uint8_t> want(pcm.begin() + c.from, pcm.end());
    // Bytes short of a whole source frame are not delivered. With the skip held at 999, one byte
    // is left of a 2-byte frame, so that file opens but gives nothing.
    want.resize(want.size() / r->sourceFrameBytes * r->sourceFrameBytes);
    EXPECT_EQ(ReadAll(r), want);
    SFileClose(r);
  }
  remove(name.c_str());
}

// Moves on without writing, which leaves a hole instead of gigabytes of data. The distance
// 0xFFFFFFF0 does not fit a signed 32-bit offset, hence the wide seek calls.
bool SkipForward(FILE* f, uint64_t bytes) {
#ifdef _WIN32
  return _fseeki64(f, (long long)bytes, SEEK_CUR) == 0;
#else
  return fseeko(f, (off_t)bytes, SEEK_CUR) == 0;
#endif
}

// An hour of 44.1 kHz stereo 16-bit behind a chunk that ends past 4 GB in a sparse file: the
// positions, the range and the rate products all leave 32 bits.
TEST(SFileWave, SixtyFourBitPositionsAndProducts) {
  std::string name = TempName("hour.wav");
  const uint32_t hour = 44100u * 4 * 3600;  // 635 MB of sound
  std::vector<uint8_t> head = {'R', 'I', 'F', 'F'};
  Put32(head, 0xFFFFFFFFu);
  head.insert(head.end(), {'W', 'A', 'V', 'E'});
  Chunk(head, "fmt ", 16, Fmt(1, 2, 44100, 16));
  Chunk(head, "junk", 0xFFFFFFF0u, {});  // the next chunk starts beyond 4 GB
  FILE* f = fopen(name.c_str(), "wb");
  ASSERT_TRUE(f);
  fwrite(head.data(), 1, head.size(), f);
  // The data chunk's header lands at 44 + 4294967280 = 4294967324, which is 28 bytes past 4 GB.
  ASSERT_TRUE(SkipForward(f, 0xFFFFFFF0u));
  std::vector<uint8_t> data;
  Chunk(data, "data", hour, {});
  fwrite(data.data(), 1, data.size(), f);
  // The skip stops four bytes short, so that the write below ends the file exactly where the data
  // chunk says it ends.
  ASSERT_TRUE(SkipForward(f, hour - 4));
  const uint8_t last[4] = {1, 2, 3, 4};  // the hour's last sample frame
  fwrite(last, 1, 4, f);
  fclose(f);
  // The last second, by a start of 3599 s: 44100 frames.
  SFileRecord* r = SFileOpen(name.c_str(), 0, 0, 0, 3599000, 0, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(r);
  // The start is 3599000 ms x 176400 bytes a second / 1000 = 634863600 bytes, and the product
  // before the division is far beyond 32 bits. One second, 176400 bytes, remains of the hour.
  EXPECT_EQ(r->sourceBytes, 44100u * 4);
  std::vector<uint8_t> got = ReadAll(r, 65536);
  ASSERT_EQ(got.size(), 44100u * 4);
  // The rest of the sound is a hole that reads as zeros, so these four bytes show that reading
  // reached the true end of the data.
  EXPECT_EQ(std::vector<uint8_t>(got.end() - 4, got.end()), std::vector<uint8_t>(last, last + 4));
  SFileClose(r);
  // The same second between a start and an end at 48000 Hz: 47998 frames, as the converter's
  // model gives (up-sampling stops once the last source frame has been read).
  r = SFileOpen(name.c_str(), 48000, 0, 0, 3599000, 3600000, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(r);
  // The range is measured in source bytes, so asking for 48000 Hz does not change it; only the
  // delivered size differs.
  EXPECT_EQ(r->sourceBytes, 44100u * 4);
  EXPECT_EQ(ReadAll(r, 65536).size(), 47998u * 4);
  SFileClose(r);
  remove(name.c_str());
}

// Every output starts at -1 or 1 and must come back set, to 0 where its switch is absent. In the
// last row reading ends at /Y9: the result is 9 and /K12 after it leaves the skip at 0.
TEST(SFileSwitches, CommandLine) {
  struct Case {
    const char* text;
    int32_t rate, bits, channels, start, end, track;
    uint32_t raw, skip;
    int32_t result;
  } cases[] = {
      {"/R22050 /B8 /C1 /S100 /E-30 /T2", 22050, 8, 1, 100, -30, 2, 0, 0, 0},
      {"/Y4 /D8000 /K44", 0, 0, 0, 0, 0, 0, 3 + 8000 * 8, 44, 44},
      {"/Y1", 0, 0, 0, 0, 0, 0, 11025 * 8, 0, 0},
      {"/Y9 /K12", 0, 0, 0, 0, 0, 0, 9, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The parser changes the text it is given, as the end of this test shows, so it gets a
    // writable copy of the literal.
    char text[128];
    strcpy(text, c.text);
    int32_t rate = -1, bits = -1, channels = -1, start = -1, end = -1, track = -1;
    uint32_t raw = 1, skip = 1;
    int32_t result = SFileCommandLine(text, &rate, &bits, &channels, &start, &end, &track, &raw, &skip);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(track, c.track);
    EXPECT_EQ(raw, c.raw);
    EXPECT_EQ(skip, c.skip);
    EXPECT_EQ(result, c.result);
  }
  char text[] = "/R8000 /Y2";
  int32_t rate = 0;
  EXPECT_EQ(SFileCommandLine(text, &rate, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 8000);
  EXPECT_STREQ(text, " /Y2");  // reading ended at the null raw-format pointer
}

// ---- Kestrix tracks ------------------------------------------------------------------------

ksx::File KestrixWithSound(int frames, uint32_t frameTime, std::vector<uint8_t>* pcm) {
  // Gives a file with sound in tracks 3 and 5 and appends to pcm the bytes track 3 should deliver.
  // The arrays count from 0, so track 3 is index 2. The caller passes an empty vector.
  ksx::File f;
  f.width = f.height = 8;
  f.frameTime = (int32_t)frameTime;
  f.trackWords[2] = 8000 | 1u << 30 | 1u << 31;  // track 3: 8 kHz 8-bit mono, Huffman-coded
  f.trackWords[4] = 11025 | 1u << 28 | 1u << 29 | 1u << 30;  // track 5: 16-bit stereo PCM
  ksx::Picture blank;
  blank.width = blank.height = 8;
  blank.px.assign(64, 0);
  // At 66 ms a frame this is 8000 x 66 / 1000 = 528 bytes.
  uint32_t perFrame = 8000 * frameTime / 1000;
  for (int k = 0; k < frames; k++) {
    ksx::Frame fr;
    // The first frame has no picture before it to be coded against; the later ones are coded
    // against the same blank picture.
    fr.runs = ksx::EncodeBlocks(blank, k ? &blank : nullptr, false);
    std::vector<uint8_t> piece(perFrame);
    // A seven-step pattern from 128 to 179 that runs on across frames: 528 leaves 3 when divided
    // by 7, so frame 1 starts at step 3.
    for (uint32_t i = 0; i < perFrame; i++) piece[i] = (uint8_t)(128 + 60 * ((i + k * perFrame) % 7) / 7);
    pcm->insert(pcm->end(), piece.begin(), piece.end());
    ksx::SoundFormat mono;
    // Two frames carry no chunk for track 3: its sound goes on with the next frame's.
    if (k != 34 && k != 35) {
      fr.sound[2] = ksx::HuffmanChunk(piece, mono, ksx::Shape::Balanced);
    } else {
      // The samples were appended above before it was known that this frame has no chunk, so they
      // are taken off again. With 40 frames, 38 x 528 = 20064 bytes remain.
      pcm->resize(pcm->size() - perFrame);
    }
    // Sixteen bytes make four 16-bit stereo frames, and each byte holds the frame number k.
    fr.sound[4] = ksx::PcmChunk(std::vector<uint8_t>(16, (uint8_t)k));
    f.frames.push_back(fr);
  }
  return f;
}

TEST(SFileKestrix, TracksAndRanges) {
  std::vector<uint8_t> pcm;
  ksx::File f = KestrixWithSound(40, 66, &pcm);
  std::string name = TempName("sound.ksx");
  ASSERT_TRUE(ksx::WriteFileBytes(name, ksx::Build(f)));
  g_reports.clear();
  // No track chosen: the first with sound (track 3).
  SFileRecord* r = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Collect);
  ASSERT_TRUE(r);
  EXPECT_STREQ(r->kindName, "Kestrix");
  EXPECT_EQ(r->sourceKind, 2u);
  EXPECT_EQ(r->kestrTrackMask, 0x2000u << 2);
  EXPECT_EQ(r->sourceRate, 8000u);
  // bytes a second x frames x period / 100000, to a multiple of 4
  EXPECT_EQ(r->sourceBytes, (8000ull * 40 * 6600 / 100000) & ~3ull);
  std::vector<uint8_t> got = ReadAll(r, 100);
  // The range allows 21120 bytes, but two frames have no chunk for this track, so the sound ends
  // after 20064.
  EXPECT_EQ(got, pcm);
  SFileReset(r);
  EXPECT_EQ(ReadAll(r, 777), pcm);
  SFileClose(r);

  // Start -1, end -30 at 66 ms frames: the first 1980 ms.
  r = SFileOpen(name.c_str(), 0, 0, 0, -1, -30, 3, 0, 0, 0, Collect);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kindName[0], 0);  // a chosen track has no kind name
  // Negative limits are frame numbers counted from 1, with the end frame included: 30 x 66 ms
  // gives 15840 bytes. That ends before the frames without sound, so offsets into pcm still match.
  EXPECT_EQ(r->sourceBytes, 8000u * 1980 / 1000);
  got = ReadAll(r);
  EXPECT_EQ(got, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 15840));
  SFileClose(r);
  // Start at frame 11: 660 ms are discarded from the decoded sound.
  r = SFileOpen(name.c_str(), 0, 0, 0, -11, 0, 3, 0, 0, 0, Collect);
  ASSERT_TRUE(r);
  // Ten frames lie before frame 11, and 10 x 528 = 5280 bytes.
  EXPECT_EQ(ReadAll(r), std::vector<uint8_t>(pcm.begin() + 5280, pcm.end()));
  SFileClose(r);

  // Track 5 (PCM, 16-bit stereo), delivered as 8-bit mono at its own rate.
  r = SFileOpen(name.c_str(), 0, 8, 1, 0, 0, 5, 0, 0, 0, Collect);
  ASSERT_TRUE(r);
  got = ReadAll(r);
  // Each picture frame carries four stereo sample frames, and each of these becomes one 8-bit mono
  // byte.
  ASSERT_EQ(got.size(), 40u * 4);
  // Frame k's samples are all 0x0k0k: ((0x0k0k + 0x0k0k) / 2) / 256 - 128 = k - 128.
  for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], (uint8_t)(i / 4 + 128));
  SFileClose(r);
  EXPECT_TRUE(g_reports.empty());

  r = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 1, 0, 0, 0, Collect);
  EXPECT_FALSE(r);
  // Track 1 holds no sound. The count of 1 relies on the opens before it having reported nothing,
  // as checked above.
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "No sound found in the specified Kestrix track.");
  remove(name.c_str());

  ksx::File silent;
  // These frames get pictures but no sound, and no track word is set.
  silent.frames.resize(3);
  ksx::Picture blank;
  blank.width = blank.height = 8;
  blank.px.assign(64, 0);
  for (auto& fr : silent.frames) fr.runs = ksx::EncodeBlocks(blank, nullptr, false);
  ASSERT_TRUE(ksx::WriteFileBytes(name, ksx::Build(silent)));
  g_reports.clear();
  EXPECT_FALSE(SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, Collect));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "No sound found in the Kestrix file.");
  remove(name.c_str());
}

// ---- Track access on a movie's tables --------------------------------------------------------

struct FakeMovie {
  std::vector<uint8_t> tables;
  MovieHandle m{};
  // One track of the given format; frames with their key bits.
  FakeMovie(uint32_t frames, std::vector<uint32_t> keys, uint32_t format = 0) {
    // Little-endian words in table order: the largest decoded size, the format and the id of the
    // one track, then the frame entries.
    auto put = [&](uint32_t v) { for (int i = 0; i < 4; i++) tables.push_back((uint8_t)(v >> 8 * i)); };
    put(4096);
    put(format);
    put(7);
    for (uint32_t k = 1; k <= frames + 1; k++) {
      bool key = false;
      for (uint32_t x : keys) key = key || x == k;
      // The position is always even, which leaves the lowest bit free for the key mark: key frame
      // 30 is stored as 1480 + 1.
      put(1000 + 16 * k + (key ? 1 : 0));
    }
    m.frames = frames;
    m.trackCount = 1;
    m.info.header.trackCount = 1;
    // The handle points into this object's own vector, so the tables must not grow afterwards, and
    // a copied FakeMovie would still point at the first one's tables.
    m.info.tables = tables.data();
  }
};

TEST(TrackAccess, FindKeyFrame) {
  FakeMovie f(90, {1, 30, 60});
  // Adding 0x80 leaves the asked frame itself out, so 30 gives 1. Frame 45 is 15 away from both 30
  // and 60, and the tie goes to the earlier. A search forward past the last key frame gives 0, as
  // does the unknown mode 3, while frames 0 and 500 are held to the movie.
  struct Case {
    uint32_t frame, mode, want;
  } cases[] = {
      {45, KeyFramePrevious, 30}, {45, KeyFrameNext, 60},    {45, KeyFrameNearest, 30},
      {30, KeyFramePrevious, 30}, {30, 0x80, 1},             {70, KeyFrameNext, 0},
      {59, KeyFrameNearest, 60},  {2, KeyFramePrevious, 1},  {1, KeyFramePrevious | 0x80, 1},
      {1, KeyFrameNext | 0x80, 30}, {89, KeyFrameNearest, 0 + 60}, {45, 3, 0},
      {0, KeyFramePrevious, 1},   {500, KeyFramePrevious, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame) + " mode " + std::to_string(c.mode));
    EXPECT_EQ(FindKeyFrame(&f.m, c.frame, c.mode), c.want);
  }
  EXPECT_EQ(FindKeyFrame(nullptr, 5, 0), 0u);
  // Frame 1 is a key frame even when its entry lacks the bit: no seek goes to frame 0.
  FakeMovie g(10, {});
  EXPECT_EQ(FindKeyFrame(&g.m, 1, KeyFramePrevious), 1u);
  EXPECT_EQ(FindKeyFrame(&g.m, 5, KeyFramePrevious), 1u);
  EXPECT_EQ(FindKeyFrame(&g.m, 5, KeyFrameNearest), 1u);
}

TEST(TrackAccess, TracksAndSettings) {
  FakeMovie none(5, {1}, 22050 | 1u << 30);  // neither coding bit: no separate decoding
  EXPECT_EQ(GetTrackFormat(&none.m, 0), 22050u | 1u << 30);
  EXPECT_EQ(GetTrackId(&none.m, 0), 7u);
  // Track indexes count from 0 and this movie has one track, so index 1 is already outside and
  // gives 0.
  EXPECT_EQ(GetTrackFormat(&none.m, 1), 0u);
  EXPECT_EQ(GetTrackFormat(nullptr, 0), 0u);
  EXPECT_FALSE(OpenSoundTrack(&none.m, 0));
  FakeMovie dct(5, {1}, 22050 | 1u << 28 | 1u << 29);
  EXPECT_FALSE(OpenSoundTrack(&dct.m, 1));
  SoundTrackReader* r = OpenSoundTrack(&dct.m, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rate, 22050u);
  EXPECT_EQ(r->bits, 8u);
  EXPECT_EQ(r->channels, 2u);
  EXPECT_EQ(r->largestPacket, 2048u);  // 4096 bytes of 16-bit sound, halved for 8-bit
  EXPECT_EQ(ReadSoundTrack(r, nullptr), 0u);  // no current packet
  CloseSoundTrack(r);
  CloseSoundTrack(nullptr);

  uint32_t ids[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Of ten ids, eight are taken; the result tells the caller how many, and the rest are dropped.
  EXPECT_EQ(SelectSoundTracks(10, ids), 8u);
  EXPECT_EQ(GetNextOpenSettings()->trackCount, 8u);
  EXPECT_EQ(GetNextOpenSettings()->trackIds[7], 8u);
  // A count of 0 clears the selection, and the list may then be null. The selection is kept for
  // the next open and outlives the call.
  EXPECT_EQ(SelectSoundTracks(0, nullptr), 0u);
  EXPECT_EQ(GetNextOpenSettings()->trackCount, 0u);
  SelectSoundTracks(1, ids);
  EXPECT_EQ(SetVideoDecoding(&dct.m, 0), 0);
  EXPECT_FALSE(dct.m.videoOn);
  EXPECT_EQ(SetVideoDecoding(&dct.m, 1), 1);
  // Nothing is compared here: the call only has to come back from a null movie.
  SeekToFrame(nullptr, 3, 0);
}

}  // namespace
