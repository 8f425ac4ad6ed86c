// The audio encoder's record, its PCM window and the frame loop: analyse, choose quantisers,
// transform, pack.
#include "encoder/audio/audio_encoder.h"

#include <math.h>
#include <string.h>

#include "codec/audio/fft.h"
#include "encoder/audio/audio_encoder_internal.h"
#include "include/qelutil.h"

namespace {

// Threshold of hearing in dB at f Hz (infinite at 0 Hz, where nothing is heard).
float HearingThreshold(uint32_t f) {
  // q is the frequency in kHz. The exponential term lowers the curve by up to 6.5 dB around 3.3
  // kHz, where hearing is keenest; at 3300 Hz the result is about 23.0.
  const double q = f / 1000.0;
  const double d = q - 3.3;
  return (float)(3.64 * pow(q, -0.8) - 6.5 * exp(-0.6 * d * d) + 0.001 * q * q * q * q + 28.0);
}

void SetUpPerception(AudioEncoder* e, const AudioGeometry& g) {
  const uint32_t n = g.transformLength, k = g.bandCount;
  for (uint32_t r = 0; r < k; r++) {
    float sum = 0.0f;
    // AnalyseAudioTransform adds up band energies with these same weights, so multiplying by the
    // inverse of their sum brings the spread energy back to a weighted mean. Each band needs its
    // own sum, because bands near either end have neighbours on one side only.
    for (uint32_t j = 0; j < k; j++) sum += AudioSpread((int)r - (int)j);
    e->spreadNormaliser[r] = 1.0f / sum;
  }
  for (uint32_t i = 0; i < n; i++)
    e->hearingThreshold[i] = HearingThreshold((uint32_t)((uint64_t)i * g.halfRate / n));
  for (uint32_t j = 0; j < k; j++) {
    // The floor is the lowest threshold in the band less 14 dB. Bounds count bins of two
    // coefficients, hence the doubling. An infinite threshold never wins, and a band without a
    // finite one keeps 1000, which ChooseBandQuantisers raises to step 255.
    float low = 1000.0f;
    for (uint32_t i = 2 * g.bounds[j]; i < 2 * g.bounds[j + 1]; i++)
      if (e->hearingThreshold[i] - 14.0f < low) low = e->hearingThreshold[i] - 14.0f;
    e->bandFloor[j] = low;
  }
}

}  // namespace

bool AudioEncoderAccepts(uint32_t rate, uint32_t channels) {
  return rate >= 1 && rate <= kAudioMaxRate && (channels == 1 || channels == 2);
}

AudioEncoder* CreateAudioEncoder(uint32_t rate, uint32_t channels, bool dctVariant) {
  AudioGeometry g;
  const AudioVariant variant = dctVariant ? kAudioDct : kAudioRealFft;
  if (!AudioEncoderAccepts(rate, channels) ||
      !ComputeAudioGeometry(rate, channels, variant, false, &g))
    return nullptr;
  const uint32_t n = g.transformLength, bins = n / 2;
  void *window, *threshold, *aInts, *aFloats, *cInts = nullptr, *cFloats = nullptr, *history;
  void *analysis, *coded, *power, *phase, *quantised, *zero;
  // The addresses of the locals are handed over here, but the locals are read only after
  // BatchAllocCommit has succeeded.
  BatchAlloc(&window, g.frameBytes);
  BatchAlloc(&threshold, n * sizeof(float));
  BatchAlloc(&aInts, AudioFftIntTableSize(n) * sizeof(int32_t));
  BatchAlloc(&aFloats, RealFftFloatTableSize(n) * sizeof(float));
  if (dctVariant) {
    BatchAlloc(&cInts, AudioFftIntTableSize(n) * sizeof(int32_t));
    BatchAlloc(&cFloats, RealDctFloatTableSize(n) * sizeof(float));
  }
  BatchAlloc(&history, g.transforms * 4 * bins * sizeof(float));
  BatchAlloc(&analysis, n * sizeof(float));
  BatchAlloc(&coded, n * sizeof(float));
  BatchAlloc(&power, bins * sizeof(float));
  BatchAlloc(&phase, bins * sizeof(float));
  BatchAlloc(&quantised, n * sizeof(int16_t));
  BatchAlloc(&zero, n * sizeof(float));
  AudioEncoder* e = (AudioEncoder*)BatchAllocCommit(sizeof(AudioEncoder));
  if (!e) return nullptr;
  memset(e, 0, sizeof *e);
  e->transformLength = n;
  e->frameBytes = g.frameBytes;
  e->overlapBytes = g.overlapBytes;
  e->transforms = g.transforms;
  e->variant = variant;
  e->channels = channels;
  e->codingScale = (float)(1.0 / sqrt((double)n));
  e->window = (int16_t*)window;
  memset(e->window, 0, g.frameBytes);  // a short first frame leaves a defined overlap
  e->firstFrame = 1;
  e->bandCount = g.bandCount;
  memcpy(e->bandBounds, g.bounds, sizeof e->bandBounds);
  e->hearingThreshold = (float*)threshold;
  e->analysisInts = (int32_t*)aInts;
  e->analysisFloats = (float*)aFloats;
  // Only this first entry is set before the tables go to RealFft; the rest of them and the float
  // table are not filled here.
  e->analysisInts[0] = 0;
  if (dctVariant) {
    e->codingInts = (int32_t*)cInts;
    e->codingFloats = (float*)cFloats;
    e->codingInts[0] = 0;
  } else {
    // Analysis and coding run the same transform of the same length in this variant, so one pair
    // of tables serves both.
    e->codingInts = e->analysisInts;
    e->codingFloats = e->analysisFloats;
  }
  e->history = (float*)history;
  // With no past, the prediction in BandTonality is zero and its error ratio falls back to 0.5.
  // The first frame therefore counts as almost pure noise, with a tonality of about 0.008.
  memset(e->history, 0, g.transforms * 4 * bins * sizeof(float));
  e->analysis = (float*)analysis;
  e->coded = (float*)coded;
  e->power = (float*)power;
  e->phase = (float*)phase;
  e->quantised = (int16_t*)quantised;
  e->zeroLevel = (float*)zero;
  e->zeroLevelQuality = 0xFFFFFFFFu;
  SetUpPerception(e, g);
  return e;
}

// The work arrays were requested in the same batch as the record, so they are not freed one by
// one.
void DestroyAudioEncoder(AudioEncoder* e) { qelfree(e); }

int16_t* AudioEncoderPcmSlot(AudioEncoder* e, uint32_t* roomBytes) {
  if (e->firstFrame) {
    *roomBytes = e->frameBytes;
    return e->window;
  }
  *roomBytes = e->frameBytes - e->overlapBytes;
  // The overlap is counted in bytes but the window is indexed in 16-bit samples.
  return e->window + e->overlapBytes / 2;
}

uint32_t AudioEncoderFrameCapacity(const AudioEncoder* e) {
  return e->frameBytes + e->frameBytes / 2;
}

namespace {

uint32_t CodeAudioFrame(AudioEncoder* e, uint32_t windowBytes, uint32_t quality, uint8_t* out,
                        uint32_t outSize) {
  BitWriter w;
  BitWriterInit(&w, out, outSize);
  if (e->variant == kAudioDct) PutBits(w, 0, 2);
  const uint32_t n = e->transformLength;
  // Samples available to each transform: 4096 bytes shared by 2 transforms give 1024 each.
  // LoadAudioSamples pads up to N when this is less.
  const uint32_t h = windowBytes / 2 / e->transforms;
  const float a = (float)quality;
  for (uint32_t t = 0; t < e->transforms; t++) {
    float allowed[kAudioMaxBands];
    uint8_t choice[kAudioMaxBands];
    LoadAudioSamples(e, t, h, e->coded);
    // Has to precede the choice of quantisers, which measures its errors on the spectrum left in
    // e->analysis.
    AnalyseAudioTransform(e, t, e->coded, a, allowed);
    ChooseBandQuantisers(e, allowed, a, choice);
    LoadAudioSamples(e, t, h, e->coded);
    if (e->variant == kAudioDct) {
      RealDct(n, -1, e->coded, e->codingInts, e->codingFloats);
      e->coded[0] *= 0.5f;
    } else {
      RealFft(n, 1, e->coded, e->codingInts, e->codingFloats);
    }
    // The analysis spectrum was scaled by the same factor, so the steps chosen on it suit these
    // coefficients.
    for (uint32_t i = 0; i < n; i++) e->coded[i] *= e->codingScale;
    PackAudioTransform(e, choice, quality, &w);
  }
  const uint32_t bytes = (uint32_t)BitWriterFinish(w);
  return w.overflow ? 0 : bytes;
}

}  // namespace

uint32_t EncodeAudioBlock(AudioEncoder* e, uint32_t newBytes, uint32_t quality, uint8_t* out,
                          uint32_t outSize, uint32_t* consumed) {
  *consumed = 0;
  if (!out || outSize < AudioEncoderFrameCapacity(e)) return 0;
  const uint32_t b = e->frameBytes, v = e->overlapBytes;
  uint32_t room;
  AudioEncoderPcmSlot(e, &room);
  if (newBytes > room) newBytes = room;
  e->pcmGiven += newBytes;
  // Read before firstFrame is cleared: only later frames have V kept bytes in front of the new
  // ones.
  const uint32_t held = e->firstFrame ? newBytes : newBytes + v;
  e->firstFrame = 0;
  const uint32_t bytes = CodeAudioFrame(e, held, quality, out, outSize);
  // The end of the window becomes the start of the next frame. The two ranges overlap when V
  // exceeds half of B, which memmove permits.
  memmove(e->window, (uint8_t*)e->window + (b - v), v);
  const uint64_t outstanding = e->pcmGiven - e->pcmConsumed;
  // The first frame takes in B bytes but reports B - V, so V bytes stay outstanding until the end.
  // With B = 4096 and V = 256, a full first call reports 3840 and leaves 256; a following call
  // with no new PCM reports those 256.
  const uint32_t taken = outstanding < b - v ? (uint32_t)outstanding : b - v;
  e->pcmConsumed += taken;
  *consumed = taken;
  return bytes;
}
