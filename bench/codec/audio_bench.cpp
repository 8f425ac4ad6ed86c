// Audio codec speed and quality: 44100 Hz stereo, both variants, several qualities. Prints encode
// and decode speed as multiples of real time and the signal-to-noise ratio of each round trip.
// Run from the release preset: build/release/bin/audio_bench [seconds of sound, default 30]
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "codec/audio/audio_decoder.h"
#include "encoder/audio/audio_encoder.h"

namespace {

// Synthesises one 16-bit stereo signal and sends it through a fresh encoder and decoder for each
// pair of variant and quality. The encode loop joins the coded blocks end to end and lists how
// many PCM bytes each one consumed; the decode loop needs that list to know how many blocks to
// read and how many samples to keep from each. Three clock readings separate the two timings, and
// the error is summed after the last.
const uint32_t kRate = 44100, kChannels = 2;

// Music-like material, the same on every run: chords with vibrato, a sweep, noise bursts and
// channels that differ.
std::vector<int16_t> MakeSound(uint32_t seconds) {
  std::vector<int16_t> s((size_t)kRate * seconds * kChannels);
  uint32_t seed = 2024;
  const double pi = 3.14159265358979323846;
  for (size_t i = 0; i < s.size() / kChannels; i++) {
    const double t = (double)i / kRate;
    const double vib = 1.0 + 0.003 * sin(2 * pi * 5 * t);
    double chord = 0;
    for (double f : {220.0, 277.2, 329.6, 440.0}) chord += sin(2 * pi * f * vib * t);
    const double sweep = sin(2 * pi * (200 + 1500 * fmod(t, 4.0)) * t);
    // The shifted seed spans 0 to 65535, so the noise lies from -1 to just under 1. It is at full
    // strength for the first 0.3 s of every two seconds and at 5% otherwise.
    seed = seed * 1664525u + 1013904223u;
    const double noise = ((int32_t)(seed >> 16) - 32768) / 32768.0 * (fmod(t, 2.0) < 0.3 ? 1 : 0.05);
    // The left peak is at most 4 * 4000 + 3000 + 4000 = 23000 and the right 21000, so neither cast
    // can overflow.
    s[2 * i] = (int16_t)(4000 * chord + 3000 * sweep + 4000 * noise);
    s[2 * i + 1] = (int16_t)(4000 * chord - 2000 * sweep + 3000 * noise);
  }
  return s;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t seconds = argc > 1 ? (uint32_t)atoi(argv[1]) : 30;
  const std::vector<int16_t> sound = MakeSound(seconds);
  // Counted in bytes, as are given, taken and used below.
  const uint64_t total = sound.size() * 2;
  printf("audio codec, %u Hz stereo, %u s of sound\n", kRate, seconds);
  printf("%-8s %7s %10s %12s %12s %9s\n", "variant", "quality", "kbit/s", "encode x rt", "decode x rt", "SNR dB");
  for (bool dct : {true, false}) {
    for (uint32_t q : {0u, 4u, 12u, 40u}) {
      AudioEncoder* e = CreateAudioEncoder(kRate, kChannels, dct);
      AudioDecoder* d = CreateAudioDecoder(kRate, kChannels, dct ? kAudioDct : kAudioRealFft);
      if (!e || !d) return 1;
      std::vector<uint8_t> coded, buf(AudioEncoderFrameCapacity(e));
      std::vector<uint32_t> consumed;
      const uint8_t* pcm = (const uint8_t*)sound.data();
      uint64_t given = 0, taken = 0;
      auto t0 = std::chrono::steady_clock::now();
      // The loop runs on what the encoder has consumed, not on what it was handed. Once given
      // reaches total, n is 0 and further calls add no PCM until taken catches up.
      while (taken < total) {
        uint32_t room, used;
        int16_t* slot = AudioEncoderPcmSlot(e, &room);
        const uint32_t n = (uint32_t)std::min<uint64_t>(room, total - given);
        memcpy(slot, pcm + given, n);
        given += n;
        const uint32_t bytes = EncodeAudioBlock(e, n, q, buf.data(), (uint32_t)buf.size(), &used);
        coded.insert(coded.end(), buf.begin(), buf.begin() + bytes);
        consumed.push_back(used);
        taken += used;
      }
      auto t1 = std::chrono::steady_clock::now();
      std::vector<int16_t> out;
      out.reserve(sound.size());
      const uint8_t* p = coded.data();
      const uint8_t* end = p + coded.size();
      for (uint32_t used : consumed) {
        AudioBlock b = DecodeAudioBlock(d, p, end);
        // used is in bytes, so half of it is the count of 16-bit values, both channels together.
        out.insert(out.end(), b.samples, b.samples + used / 2);
        p = b.next;
      }
      auto t2 = std::chrono::steady_clock::now();
      double sig = 0, err = 0;
      for (size_t i = 0; i < sound.size(); i++) {
        // Samples the decoder did not produce count as silence, so a short output lowers the
        // ratio.
        const double x = sound[i], y = i < out.size() ? out[i] : 0;
        sig += x * x;
        err += (x - y) * (x - y);
      }
      printf("%-8s %7u %10.1f %12.0f %12.0f %9.2f\n", dct ? "DCT" : "real FFT", q,
             coded.size() * 8.0 / seconds / 1000, seconds / Seconds(t0, t1), seconds / Seconds(t1, t2),
             10 * log10(sig / err));
      DestroyAudioEncoder(e);
      DestroyAudioDecoder(d);
    }
  }
  return 0;
}
