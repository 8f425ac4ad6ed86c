// The real FFT and DCT against numpy on random inputs of every length from 4 to 4096, and the
// transform contract's own cases.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "codec/audio/fft.h"
#include "tests/codec/audio/audio_test_util.h"

namespace {

// The integer table starts at zero, and each transform may leave built tables in both arrays. A
// test that passes the same object on therefore also tests their reuse.
struct Tables {
  std::vector<int32_t> ints;
  std::vector<float> floats;
  explicit Tables(uint32_t n) : ints(AudioFftIntTableSize(n), 0), floats(RealDctFloatTableSize(n)) {}
};

// The sign argument means opposite things for the two transforms: forward is 1 for the FFT but -1
// for the DCT. The kind numbers follow the order of kKindNames and are the ones stored in the
// reference file.
void Transform(uint32_t kind, uint32_t n, float* data, Tables& t) {
  switch (kind) {
    case 0: RealFft(n, 1, data, t.ints.data(), t.floats.data()); break;
    case 1: RealFft(n, -1, data, t.ints.data(), t.floats.data()); break;
    case 2: RealDct(n, -1, data, t.ints.data(), t.floats.data()); break;
    default: RealDct(n, 1, data, t.ints.data(), t.floats.data()); break;
  }
}

// Largest difference relative to the largest reference value.
double RelativeError(const std::vector<float>& got, const std::vector<double>& want) {
  // The tiny starting value keeps the division defined when the reference is all zeros. Errors are
  // measured against the peak, so a value near zero is not judged by its own size: a peak of 10
  // and a worst difference of 0.00001 give 1e-6.
  double top = 1e-30, err = 0;
  for (size_t i = 0; i < want.size(); i++) {
    top = fmax(top, fabs(want[i]));
    err = fmax(err, fabs(got[i] - want[i]));
  }
  return err / top;
}

const char* const kKindNames[] = {"forward FFT", "inverse FFT", "forward DCT", "inverse DCT"};

}  // namespace

TEST(RealFftReference, EveryLengthBothTransformsBothDirections) {
  std::vector<uint8_t> file = ReadWholeFile("audio_reference/transforms.bin");
  ASSERT_GT(file.size(), 8u) << "reference file missing";
  Cursor c(file);
  ASSERT_EQ(c.U32(), 0x31584646u);  // "FFX1"
  const uint32_t count = c.U32();
  // Eleven powers of two from 4 to 4096, times four kinds, make 44 records.
  ASSERT_EQ(count, 44u);
  for (uint32_t i = 0; i < count; i++) {
    // A record is the length, the kind, n floats of input and n doubles of expected output, so the
    // reads must stay in this order.
    const uint32_t n = c.U32(), kind = c.U32();
    std::vector<float> data = c.Array<float>(n);
    std::vector<double> want = c.Array<double>(n);
    // A short read fills its output with zeros and sets this flag, so a truncated file stops here
    // instead of being compared as zeros.
    ASSERT_FALSE(c.bad);
    Tables t(n);
    Transform(kind, n, data.data(), t);
    // Single precision over log2(n) passes: a few units of 1e-7 per pass.
    EXPECT_LT(RelativeError(data, want), 2e-6) << kKindNames[kind] << " n=" << n;
  }
}

// Pins down the packed layout and the sign convention: the sum, the alternating sum, then the real
// and imaginary parts of bin 1. The decimal inputs keep the terms apart, giving 4321, -3719, -299
// and -3980.
TEST(RealFftContract, FourPointsExactly) {
  float d[4] = {1.0f, 20.0f, 300.0f, 4000.0f};
  Tables t(4);
  RealFft(4, 1, d, t.ints.data(), t.floats.data());
  EXPECT_EQ(d[0], 4321.0f);
  EXPECT_EQ(d[1], 1.0f - 20.0f + 300.0f - 4000.0f);
  EXPECT_EQ(d[2], 1.0f - 300.0f);
  EXPECT_EQ(d[3], 20.0f - 4000.0f);
}

TEST(RealFftContract, ConstantInputHasOnlyDc) {
  for (uint32_t n = 4; n <= 4096; n *= 2) {
    std::vector<float> d(n, 3.0f);
    Tables t(n);
    RealFft(n, 1, d.data(), t.ints.data(), t.floats.data());
    // The forward transform is unscaled, so the sum comes back as 3n. The tolerance grows with n
    // too: at 4096 the sum is 12288 and may be off by about 4.1.
    EXPECT_NEAR(d[0], 3.0 * n, 1e-3 * n);
    for (uint32_t i = 1; i < n; i++) ASSERT_NEAR(d[i], 0.0, 1e-3 * n) << "n=" << n << " i=" << i;
  }
}

TEST(RealFftContract, ForwardThenInverseGivesTheInput) {
  uint32_t seed = 12345;
  for (uint32_t n = 4; n <= 4096; n *= 2) {
    std::vector<float> x(n);
    for (float& v : x) {
      // The unsigned product wraps by definition, so every run gets the same inputs. After the
      // shift the value is below 2^24 and not negative, which gives samples from 0 to 32767.
      seed = seed * 1103515245u + 12345u;
      v = (float)((int32_t)(seed >> 8) % 32768);
    }
    // One pair of tables serves all four calls, so the DCT must also work with what the FFT of the
    // same length left there.
    Tables t(n);
    std::vector<float> d = x;
    RealFft(n, 1, d.data(), t.ints.data(), t.floats.data());
    RealFft(n, -1, d.data(), t.ints.data(), t.floats.data());
    for (uint32_t i = 0; i < n; i++) ASSERT_NEAR(d[i] * 2.0f / n, x[i], 0.05f) << "FFT n=" << n;
    d = x;
    RealDct(n, -1, d.data(), t.ints.data(), t.floats.data());
    // The inverse counts the first coefficient at full weight, so it is halved beforehand. Left
    // whole, it would raise every output by the mean of the input once scaled by 2/n.
    d[0] *= 0.5f;
    RealDct(n, 1, d.data(), t.ints.data(), t.floats.data());
    for (uint32_t i = 0; i < n; i++) ASSERT_NEAR(d[i] * 2.0f / n, x[i], 0.05f) << "DCT n=" << n;
  }
}

// Tables built for one length serve shorter ones as they are and are rebuilt for longer ones.
TEST(RealFftContract, TablesRebuiltForLongerReusedForShorter) {
  std::vector<uint8_t> file = ReadWholeFile("audio_reference/transforms.bin");
  ASSERT_GT(file.size(), 8u);
  Cursor c(file);
  c.U32();
  const uint32_t count = c.U32();
  // Sized for the longest length, so that a rebuild for 4096 fits.
  Tables shared(4096);
  // Lengths in the order 512, 4096, 1024 of each kind, all through one pair of tables.
  struct Case { uint32_t n, kind; std::vector<float> x; std::vector<double> want; };
  std::vector<Case> cases;
  for (uint32_t i = 0; i < count; i++) {
    Case k;
    k.n = c.U32();
    k.kind = c.U32();
    k.x = c.Array<float>(k.n);
    k.want = c.Array<double>(k.n);
    if (k.n == 512 || k.n == 1024 || k.n == 4096) cases.push_back(k);
  }
  for (uint32_t kind = 0; kind < 4; kind++) {
    for (uint32_t n : {512u, 4096u, 1024u}) {
      for (Case& k : cases) {
        if (k.n != n || k.kind != kind) continue;
        // The first table entry shows whether a rebuild took place. It is compared only at 1024,
        // because 4096 has just run through the same tables and must have left them long enough.
        const int32_t before = shared.ints[0];
        std::vector<float> d = k.x;
        Transform(kind, n, d.data(), shared);
        EXPECT_LT(RelativeError(d, k.want), 2e-6) << kKindNames[kind] << " n=" << n;
        if (n == 1024) {
          EXPECT_EQ(shared.ints[0], before) << "tables rebuilt for a shorter length";
        }
      }
    }
  }
}

// Length 6 is no power of two, 2 is too short and 8192 too long. The array holds only eight
// floats, so the last call must return before it touches the data.
TEST(RealFftContract, LengthsOutsideTheContractLeaveTheData) {
  float d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Tables t(8);
  RealFft(6, 1, d, t.ints.data(), t.floats.data());
  RealFft(2, 1, d, t.ints.data(), t.floats.data());
  RealDct(8192, 1, d, t.ints.data(), t.floats.data());
  for (int i = 0; i < 8; i++) EXPECT_EQ(d[i], i + 1.0f);
}
