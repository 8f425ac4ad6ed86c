// The sound codecs the movie library reads: integer PCM in its stored forms, delivered as the
// sound input takes it (16-bit little-endian signed, 8-bit unsigned).
#pragma once
#include <stdint.h>

#include "media/quicktime/qt_atoms.h"

enum QtPcmForm {
  QtPcmU8 = 1,
  QtPcmS8,
  QtPcm16BE,
  QtPcm16LE,
  QtPcm24BE,
  QtPcm24LE,
  QtPcm32BE,
  QtPcm32LE,
};

struct QtSoundFormat {
  uint32_t rate;
  uint32_t channels;
  uint32_t form;
  uint32_t sourceFrameBytes;  // one sample frame (every channel) as stored
  uint32_t framesPerUnit;     // sample frames in one media sample
  uint32_t unitBytes;         // bytes of one media sample
  uint32_t outBits;           // 8 or 16
  uint32_t outFrameBytes;
};

// The format of a sound sample description (from its size field on); the media time scale
// stands in for a rate that the description's 16-bit field cannot hold. False for a codec, size
// or channel count that is not read.
bool QtReadSoundFormat(QtSpan description, uint32_t mediaTimeScale, QtSoundFormat* f);

// Converts frames from the stored form to the delivered one; dst may be src (the delivered form
// is never wider than the stored one).
void QtConvertPcm(const QtSoundFormat* f, const uint8_t* src, uint8_t* dst, uint32_t frames);
