// The two self-tuning state machines driven with scripted times.
#include <gtest/gtest.h>

#include "display/blit_driver.h"
#include "display/timestamp_counter.h"

namespace {

uint64_t s_now = 0;
uint64_t Now() { return s_now; }

// Runs one timed pair sample pair (direct then staged) through PairTuningStep.
void PairSample(uint32_t direct, uint32_t staged) {
  PairTuningStep(direct);
  PairTuningStep(staged);
}

TEST(BlitTuning, PairTrialDecidesAfterTheStatedMargins) {
  SetTimeStampCounterForTest(kTscAvailable, Now);
  uint32_t w = 0;
  PairTuningSelect(&w, 100, true);
  EXPECT_EQ(w, 0x82u);
  EXPECT_TRUE(g_blitSelection.pairTrial);
  PairTuningStep(100);
  EXPECT_EQ(w, 0x6480u);
  PairTuningStep(50);   // staged faster: the counter goes down
  EXPECT_EQ(w, 0x7Eu);
  for (int i = 0; i < 31; i++) PairSample(100, 50);
  EXPECT_EQ(w & 1, 0u);
  PairSample(100, 50);
  EXPECT_EQ(w, 3u);     // 33 wins: staged chosen
  EXPECT_FALSE(g_blitSelection.pairTrial);

  w = 0;
  PairTuningSelect(&w, 100, true);
  for (int i = 0; i < 31; i++) PairSample(100, 100);   // ties count for direct
  EXPECT_EQ(w & 1, 0u);
  PairSample(100, 100);
  EXPECT_EQ(w, 1u);

  // A decided word counts rows and starts a new trial once it exceeds 0x2000.
  PairTuningSelect(&w, 1000, true);
  EXPECT_EQ(w, 1u + 4000u);
  PairTuningSelect(&w, 1000, true);
  EXPECT_EQ(w, 1u + 8000u);
  PairTuningSelect(&w, 1000, true);
  EXPECT_EQ(w, 1u + 12000u);   // was 8001, not above 0x2000 yet
  PairTuningSelect(&w, 1000, true);
  EXPECT_EQ(w, 0x82u);
  // An undecided word restarts at every set-up.
  PairTuningStep(500);
  PairTuningSelect(&w, 10, true);
  EXPECT_EQ(w, 0x82u);
  SetTimeStampCounterForTest(kTscNotProbed, nullptr);
}

TEST(BlitTuning, LeadTrialDecidesAndPersists) {
  SetTimeStampCounterForTest(kTscAvailable, Now);
  uint32_t w = 0;
  g_blitSelection.leadWord = &w;
  g_blitSelection.pairTrial = false;
  LeadTuningStart(10);
  EXPECT_EQ(w, 0x80u);
  auto sample = [&](uint32_t ticks) {
    LeadChoose(1, 0);
    s_now += ticks;
    LeadTuningStep();
  };
  // Alignment sample 100 ticks, chroma-phase sample 40: chroma wins 17 times in a row.
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(LeadChoose(3, 0), 3u);   // alignment lead sampled first
    s_now += 100;
    LeadTuningStep();
    EXPECT_EQ(w & 2, 2u);
    sample(40);
    EXPECT_EQ(w & 1, 0u) << i;
  }
  sample(100);
  sample(40);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(LeadChoose(3, 0), 0u);   // decided for the chroma-phase lead
  LeadTuningStart(100);
  EXPECT_EQ(w, 3u + 400u);
  // Without a counter no sample starts and the alignment lead serves.
  SetTimeStampCounterForTest(kTscFaulting, nullptr);
  uint32_t fresh = 0x80;
  g_blitSelection.leadWord = &fresh;
  EXPECT_EQ(LeadChoose(3, 0), 3u);
  EXPECT_EQ(fresh, 0x80u);
  SetTimeStampCounterForTest(kTscNotProbed, nullptr);
}

}  // namespace
