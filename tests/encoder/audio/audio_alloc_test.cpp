// Creating a decoder or an encoder when memory runs out gives none, never a record that points
// into a block that was not there. This program brings its own qelmalloc, which fails on request.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "codec/audio/audio_decoder.h"
#include "encoder/audio/audio_encoder.h"
#include "include/qelutil.h"

namespace {
int g_failNext = 0;
}

extern "C" void* QELAPI qelmalloc(uint32_t size) {
  if (g_failNext > 0) {
    g_failNext--;
    return nullptr;
  }
  return size ? malloc(size) : nullptr;
}

extern "C" void QELAPI qelfree(void* block) { free(block); }

TEST(AudioAllocation, FailedAllocationIsReported) {
  for (bool dct : {true, false}) {
    g_failNext = 1;
    EXPECT_EQ(CreateAudioDecoder(44100, 2, dct ? kAudioDct : kAudioRealFft), nullptr);
    g_failNext = 1;
    EXPECT_EQ(CreateAudioEncoder(44100, 2, dct), nullptr);
    // The grouped allocation is left clean: the next records are whole.
    AudioDecoder* d = CreateAudioDecoder(44100, 2, dct ? kAudioDct : kAudioRealFft);
    AudioEncoder* e = CreateAudioEncoder(44100, 2, dct);
    ASSERT_TRUE(d);
    ASSERT_TRUE(e);
    EXPECT_EQ(BatchAllocPending(), 0u);
    DestroyAudioDecoder(d);
    DestroyAudioEncoder(e);
  }
}
