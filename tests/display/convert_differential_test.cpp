// Our converters against the numpy model, over random cases of every layout, scale mode, path,
// arithmetic, grey, exchange and alpha choice, with the MMX arithmetic on its MMX and on its SSE2
// routines and each self-tuning choice forced in turn: the choices may change only speed, never a
// byte (guard bytes and untouched rows included).
#include <gtest/gtest.h>

#include <random>

#include "display/blit_driver.h"
#include "display/timestamp_counter.h"
#include "tests/display/reference_cases.h"

namespace {

BlitFormat* const kAllFormats[] = {&g_formatBgr24, &g_formatRgb24, &g_formatBgrx32,
                                   &g_formatRgbx32, &g_formatBgra32, &g_formatRgba32,
                                   &g_formatArgb4444, &g_formatArgb1555, &g_format16,
                                   &g_formatYUY2, &g_formatUYVY};

void SetWords(uint32_t pair, uint32_t lead) {
  for (BlitFormat* f : kAllFormats) {
    for (uint32_t& w : f->pairTuning) w = pair;
    for (uint32_t& w : f->leadTuning) w = lead;
  }
}

uint64_t s_ticks = 0;
std::mt19937 s_tickRng(7);
uint64_t ScriptedCounter() { return s_ticks += 1 + s_tickRng() % 1000; }

struct Tuning {
  const char* name;
  TscState state;
  TscReader reader;
  uint32_t pairWord, leadWord;   // 1 decided direct / alignment, 3 decided staged / chroma
  bool refuseScratch;
};

const Tuning kTunings[] = {
    {"no counter: staged rows, alignment lead", kTscFaulting, nullptr, 0, 0, false},
    {"counter never probed", kTscNotProbed, nullptr, 0, 0, false},
    {"decided direct, alignment lead", kTscAvailable, ScriptedCounter, 1, 1, false},
    {"decided staged, chroma-phase lead", kTscAvailable, ScriptedCounter, 3, 3, false},
    {"decided staged, alignment lead", kTscAvailable, ScriptedCounter, 3, 1, false},
    {"decided direct, chroma-phase lead", kTscAvailable, ScriptedCounter, 1, 3, false},
    {"trials running on a scripted counter", kTscAvailable, ScriptedCounter, 0, 0, false},
    {"scratch rows refused", kTscFaulting, nullptr, 0, 0, true},
};

class ConvertDifferential : public ::testing::TestWithParam<bool> {};

TEST_P(ConvertDifferential, EveryTuningChoiceMatchesTheModel) {
  const bool blocks = GetParam();
  std::mt19937 rng(blocks ? 20240611 : 19970314);
  std::vector<ConversionCase> cases;
  for (int i = 0; i < 1500; i++) cases.push_back(RandomCase(rng, blocks));
  std::vector<std::vector<uint8_t>> expected =
      ReferenceBuffers(cases, blocks ? "blocks" : "whole");
  if (ReferenceWriteStage()) GTEST_SKIP() << "cases written for the model";
  ASSERT_EQ(expected.size(), cases.size()) << "the numpy model did not run";
  SetMmxPresentForTest(1);
  for (int sse2 = 0; sse2 < 2; sse2++) {
    SetSse2PresentForTest(sse2);
    // The variant must really change, or the second round would repeat the first.
    const BlitFormat& f = g_formatBgrx32;
    EnsureRowPairVariant(&g_formatBgrx32);
    ASSERT_EQ(f.mmxRoutines[kPair1xEven].routine,
              (sse2 ? f.sse2Routines : f.mmxOnlyRoutines)[kPair1xEven].routine);
    const char* variant = sse2 ? "SSE2 routines" : "MMX routines";
    for (const Tuning& t : kTunings) {
      SetTimeStampCounterForTest(t.state, t.reader);
      RefuseScratchRowsForTest(t.refuseScratch);
      int failures = 0;
      for (size_t i = 0; i < cases.size() && failures < 5; i++) {
        SetWords(t.pairWord, t.leadWord);
        std::vector<uint8_t> got = ConvertCase(cases[i]);
        size_t at = 0;
        while (at < got.size() && got[at] == expected[i][at]) at++;
        if (at != got.size()) {
          failures++;
          ADD_FAILURE() << variant << ", " << t.name << ": case " << i << " (" << Describe(cases[i])
                        << ") differs first at byte " << at << ": got " << (int)got[at]
                        << ", model " << (int)expected[i][at];
        }
      }
    }
  }
  RefuseScratchRowsForTest(false);
  SetTimeStampCounterForTest(kTscNotProbed, nullptr);
  SetSse2PresentForTest(-1);
  SetMmxPresentForTest(-1);
}

INSTANTIATE_TEST_SUITE_P(Paths, ConvertDifferential, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "ChangedBlocks" : "WholeArea";
                         });

}  // namespace
