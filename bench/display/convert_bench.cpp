// Megapixels per second of every layout, integer arithmetic and MMX arithmetic (its MMX and its
// SSE2 routines), 1x and doubled (both directions), whole frame and changed blocks (every other
// block), at 640x480 and 1280x720, with libyuv's I420ToARGB, I420ToRGB565 and I420ToYUY2 in the
// same run; the table at the end gives each of ours against the libyuv conversion of the same
// family, and the SSE2 routines against the MMX ones.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <stdio.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/blit_driver.h"
#include "display/convert_frame.h"
#include "display/yuv_tables.h"

namespace {

// Registers a timed run for each combination of layout, arithmetic, scale and coverage, plus the
// libyuv peers, all reading the same cached random pictures. The console reporter also stores each
// run's time under its benchmark name. After the runs, main takes those names apart again to find
// the layout, the size and the matching peer, so the name format is shared between registration
// and the table. The index into the name and byte tables is also the type value passed to the
// converter.
const char* const kNames[16] = {"", "Bgr24", "Rgb24", "Bgrx32", "Rgbx32", "Bgra32", "Rgba32",
                                "Argb4444", "Argb1555", "Xrgb1555", "Rgb565", "Rgb556", "Rgb466",
                                "YUY2", "UYVY", "YV12"};
// Bytes per pixel along a row; for YV12 this is the luma row alone.
const uint32_t kBytes[16] = {0, 3, 3, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 1};

enum Arith { kInt, kMmx, kSse2 };
const char* const kArithNames[3] = {"int", "mmx", "sse2"};

struct Picture {
  uint32_t w, h;
  std::vector<uint8_t> planes, alpha, map;
};

// Built on first use for each size and then shared. Map nodes do not move, so the returned
// reference stays valid when another size is added.
Picture& PictureOf(uint32_t w, uint32_t h) {
  static std::map<uint64_t, Picture> cache;
  Picture& p = cache[(uint64_t)w << 32 | h];
  if (p.planes.empty()) {
    std::mt19937 rng(1);
    p.w = w;
    p.h = h;
    // Luma followed by two quarter-size planes: 640x480 takes 307200 + 2 * 76800 = 460800 bytes.
    // The values run from 16 to 235.
    p.planes.resize(w * h * 3 / 2);
    for (auto& b : p.planes) b = (uint8_t)(16 + rng() % 220);
    p.alpha.assign(w * h, 200);
    uint32_t blocks = ((w + 15) / 16) * ((h + 15) / 16);
    // The 16 extra entries stay zero and are not blocks; Convert subtracts them to get the block
    // count.
    p.map.resize(blocks + 16);
    // Both sizes have an even number of blocks across (40 and 80), so the marked blocks form
    // vertical stripes.
    for (uint32_t i = 0; i < blocks; i++) p.map[i] = (uint8_t)(i & 1);
  }
  return p;
}

void Convert(benchmark::State& state, uint32_t type, Arith arith, bool doubled, bool blocks,
             uint32_t w, uint32_t h) {
  Picture& p = PictureOf(w, h);
  const uint32_t f = doubled ? 2 : 1;
  const uint32_t pitch = w * f * kBytes[type];
  // The factor 3/2 makes room for YV12's chroma planes behind the luma; the other layouts leave it
  // unused.
  std::vector<uint8_t> out((size_t)pitch * h * f * 3 / 2 + 64);
  FrameSource s = {};
  s.displayWidth = w * f;
  s.displayHeight = h * f;
  s.codedWidth = s.planeStride = w;
  s.codedHeight = s.planeHeight = h;
  s.luma = p.planes.data();
  s.alpha = p.alpha.data();
  s.dirtyMap = blocks ? p.map.data() : nullptr;
  s.blocksAcross = w / 16;
  s.blockCount = (uint32_t)p.map.size() - 16;
  uint32_t flags = type | (arith != kInt ? 0u : (uint32_t)kCopyNoMmx) | (doubled ? 4u << 28 : 0u);
  // MMX and SSE2 runs carry identical flags and differ only in this setting, so it must be set
  // before each timing loop.
  SetSse2PresentForTest(arith == kSse2 ? 1 : 0);
  for (auto _ : state) {
    ConvertFrame(&s, out.data(), (int32_t)pitch, h * f, 0, 0, 0, 0, w * f, h * f, flags);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts source pixels of the whole picture, even when the output is doubled or only half the
  // blocks are marked, so those rates are per source frame.
  state.counters["Mpx/s"] = benchmark::Counter((double)w * h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

enum Peer { kPeerArgb, kPeer565, kPeerYuy2 };
const char* const kPeerNames[3] = {"libyuv I420ToARGB", "libyuv I420ToRGB565", "libyuv I420ToYUY2"};

void PeerConvert(benchmark::State& state, Peer peer, uint32_t w, uint32_t h) {
  Picture& p = PictureOf(w, h);
  std::vector<uint8_t> out(w * h * 4);
  const uint8_t* y = p.planes.data();
  // The V plane comes first behind the luma, while the libyuv calls take U before V.
  const uint8_t* v = y + w * h;
  const uint8_t* u = v + (w / 2) * (h / 2);
  for (auto _ : state) {
    if (peer == kPeerArgb) libyuv::I420ToARGB(y, w, u, w / 2, v, w / 2, out.data(), w * 4, w, h);
    else if (peer == kPeer565) libyuv::I420ToRGB565(y, w, u, w / 2, v, w / 2, out.data(), w * 2, w, h);
    else libyuv::I420ToYUY2(y, w, u, w / 2, v, w / 2, out.data(), w * 2, w, h);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter((double)w * h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Keeps the time per frame of every run for the ratio table.
struct Capture : benchmark::ConsoleReporter {
  std::map<std::string, double> nsPerFrame;
  // The map sorts by name, so this list keeps the order in which the runs were reported.
  std::vector<std::string> order;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string n = r.benchmark_name();
      if (!nsPerFrame.count(n)) order.push_back(n);
      // Converts from the run's own unit to nanoseconds: 250 us / 1e6 * 1e9 = 250000.
      nsPerFrame[n] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Gives names such as "Rgb565/sse2/2x/blocks/640x480". The table in main relies on the layout
// coming first, the size last and the arithmetic standing between slashes.
std::string OurName(uint32_t t, Arith a, bool doubled, bool blocks, uint32_t w, uint32_t h) {
  return std::string(kNames[t]) + "/" + kArithNames[a] + (doubled ? "/2x" : "/1x") +
         (blocks ? "/blocks" : "/whole") + "/" + std::to_string(w) + "x" + std::to_string(h);
}
std::string PeerName(Peer p, uint32_t w, uint32_t h) {
  return std::string(kPeerNames[p]) + "/" + std::to_string(w) + "x" + std::to_string(h);
}
// The 16-bit RGB layouts are set against RGB565, the YUV ones, YV12 included, against YUY2, and
// the 24- and 32-bit ones against ARGB.
Peer PeerOf(uint32_t t) {
  if (t >= 7 && t <= 12) return kPeer565;
  if (t >= 13) return kPeerYuy2;
  return kPeerArgb;
}

}  // namespace

int main(int argc, char** argv) {
  YUV_init(0xFFFFFFFFu);
  const uint32_t sizes[2][2] = {{640, 480}, {1280, 720}};
  for (auto& sz : sizes) {
    for (int p = 0; p < 3; p++)
      benchmark::RegisterBenchmark(PeerName((Peer)p, sz[0], sz[1]).c_str(), PeerConvert, (Peer)p,
                                   sz[0], sz[1])->Unit(benchmark::kMicrosecond);
    // 15 layouts, 3 arithmetics, 2 scales and 2 coverages make 180 runs for each size.
    for (uint32_t t = 1; t <= 15; t++)
      for (int a = kInt; a <= kSse2; a++)
        for (int dbl = 0; dbl < 2; dbl++)
          for (int blk = 0; blk < 2; blk++)
            benchmark::RegisterBenchmark(OurName(t, (Arith)a, dbl, blk, sz[0], sz[1]).c_str(),
                                         Convert, t, (Arith)a, dbl != 0, blk != 0, sz[0], sz[1])
                ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  Capture capture;
  benchmark::RunSpecifiedBenchmarks(&capture);
  SetSse2PresentForTest(-1);
  printf("\n%-40s %10s %10s %9s %-14s %8s\n", "conversion", "us/frame", "Mpx/s", "x libyuv", "",
         "x mmx");
  for (const std::string& n : capture.order) {
    double ns = capture.nsPerFrame[n];
    if (n.rfind("libyuv", 0) == 0) continue;
    uint32_t t = 0;
    for (uint32_t i = 1; i <= 15; i++)
      if (n.rfind(std::string(kNames[i]) + "/", 0) == 0) t = i;
    std::string size = n.substr(n.rfind('/') + 1);
    // stoul stops at the "x", so the first call reads the width and the second the height.
    uint32_t w = (uint32_t)std::stoul(size), h = (uint32_t)std::stoul(size.substr(size.find('x') + 1));
    std::string peer = PeerName(PeerOf(t), w, h);
    // A ratio of times: 2.00 means twice as long as libyuv, below 1 is faster. It prints as 0 when
    // the peer has no recorded time, for instance when a filter left it out.
    double ratio = capture.nsPerFrame.count(peer) ? ns / capture.nsPerFrame[peer] : 0;
    // The SSE2 routines beside the MMX routines of the same conversion.
    std::string mmxName = n;
    const size_t at = n.find("/sse2/");
    // Turns the name into that of the MMX run with the same layout, scale, coverage and size;
    // other runs leave the last column empty.
    if (at != std::string::npos) mmxName.replace(at, 6, "/mmx/");
    char vsMmx[16] = "";
    if (at != std::string::npos && capture.nsPerFrame.count(mmxName))
      snprintf(vsMmx, sizeof vsMmx, "%8.2f", ns / capture.nsPerFrame[mmxName]);
    // Skips the seven characters of "libyuv " to leave the function name.
    const std::string peerColumn = std::string("(") + (kPeerNames[PeerOf(t)] + 7) + ")";
    // Pixels per nanosecond times 1000 is megapixels per second: 307200 pixels in 100000 ns give
    // 3072.
    printf("%-40s %10.1f %10.1f %9.2f %-14s %s\n", n.c_str(), ns / 1000.0,
           (double)w * h / ns * 1000.0, ratio, peerColumn.c_str(), vsMmx);
  }
  return 0;
}
