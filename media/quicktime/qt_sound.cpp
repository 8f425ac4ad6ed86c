/*
 * Decides from a sound description whether its PCM can be delivered, and converts the samples
 * afterwards. QtReadSoundFormat checks the fields and settles the stored form and the frame sizes.
 * QtConvertPcm switches on that form without checks of its own, so it needs a format that was
 * accepted.
 */
#include "media/quicktime/qt_sound.h"

#include <string.h>

#include "media/quicktime/qt_bytes.h"

namespace {

const uint32_t kMaxRate = 384000;

// Flags of the 'lpcm' description.
enum { kLpcmFloat = 1, kLpcmBigEndian = 2, kLpcmSigned = 4, kLpcmNonInterleaved = 32 };

// A result of 0 means a depth or sign that is not read, which QtReadSoundFormat turns into a
// refusal.
uint32_t FormOf(uint32_t bits, bool bigEndian, bool isSigned) {
  switch (bits) {
    case 8: return isSigned ? QtPcmS8 : QtPcmU8;
    case 16: return isSigned ? (bigEndian ? QtPcm16BE : QtPcm16LE) : 0;
    case 24: return isSigned ? (bigEndian ? QtPcm24BE : QtPcm24LE) : 0;
    case 32: return isSigned ? (bigEndian ? QtPcm32BE : QtPcm32LE) : 0;
  }
  return 0;
}

// The byte order that an 'enda' atom states (directly behind the description's fields or inside
// its 'wave' atom): true for little-endian.
bool LittleEndianStated(QtSpan extensions) {
  QtAtom a;
  if (QtFindChild(extensions, QtTag("enda"), &a) || 
      (QtFindChild(extensions, QtTag("wave"), &a) && QtFindChild(a.body, QtTag("enda"), &a)))
    return a.body.size >= 2 && QtBe16(a.body.data) != 0;
  return false;
}

}  // namespace

bool QtReadSoundFormat(QtSpan desc, uint32_t mediaTimeScale, QtSoundFormat* f) {
  memset(f, 0, sizeof *f);
  if (desc.size < 36) return false;
  const uint8_t* p = desc.data;
  uint32_t format = QtBe32(p + 4);
  uint32_t version = QtBe16(p + 16);
  uint32_t bits;
  f->framesPerUnit = 1;
  if (version == 2) {
    if (desc.size < 72 || format != QtTag("lpcm")) return false;
    double rate;
    uint64_t rateBits = QtBe64(p + 40);
    memcpy(&rate, &rateBits, sizeof rate);
    // The negated range test also refuses NaN, and it must come first because casting a double
    // outside the range of uint32_t is undefined.
    if (!(rate >= 1 && rate <= kMaxRate) || rate != (double)(uint32_t)rate) return false;
    f->rate = (uint32_t)rate;
    f->channels = QtBe32(p + 48);
    bits = QtBe32(p + 56);
    uint32_t flags = QtBe32(p + 60);
    if (flags & (kLpcmFloat | kLpcmNonInterleaved)) return false;
    f->form = FormOf(bits, (flags & kLpcmBigEndian) != 0, bits > 8 || (flags & kLpcmSigned) != 0);
    if (bits > 8 && !(flags & kLpcmSigned)) return false;
    f->unitBytes = QtBe32(p + 64);
    f->framesPerUnit = QtBe32(p + 68);
  } else if (version <= 1) {
    f->channels = QtBe16(p + 24);
    bits = QtBe16(p + 26);
    // The field is 16.16 fixed point, so 0xAC440000 gives 44100. A 96000 Hz track that kept only
    // the low 16 bits of its rate shows 30464 here, which equals 96000 & 0xFFFF, and takes the
    // time scale instead.
    f->rate = QtBe32(p + 32) >> 16;
    // The field holds 16 bits of rate; higher rates live in the media's time scale.
    if (mediaTimeScale > 65535 && (f->rate == 0 || f->rate == (mediaTimeScale & 0xFFFF)))
      f->rate = mediaTimeScale;
    // Version 1 adds four 32-bit fields: 36 + 16 = 52.
    uint32_t fixed = version == 1 ? 52 : 36;
    if (desc.size < fixed) return false;
    QtSpan extensions{p + fixed, desc.size - fixed};
    if (format == QtTag("twos")) f->form = FormOf(bits, true, true);
    else if (format == QtTag("sowt")) f->form = FormOf(bits, false, true);
    else if (format == QtTag("raw ")) f->form = bits == 8 ? (uint32_t)QtPcmU8 : 0u;
    else if (format == QtTag("NONE")) f->form = bits == 8 ? (uint32_t)QtPcmU8 : FormOf(bits, true, true);
    else if (format == QtTag("in24")) f->form = FormOf(24, !LittleEndianStated(extensions), true);
    else return false;
    // The form is 24-bit whatever the size field says, and the frame size below must agree with
    // it.
    if (format == QtTag("in24")) bits = 24;
  } else {
    return false;
  }
  // These limits hold the sound reader's two-second buffer to 384000 x 2 x 8 = 6144000 bytes.
  if (f->form == 0 || f->channels < 1 || f->channels > 2 || f->rate < 1 || f->rate > kMaxRate)
    return false;
  f->sourceFrameBytes = bits / 8 * f->channels;
  if (version == 2) {
    // The bound on framesPerUnit is tested before the product, which then stays within 65536 x 8
    // and cannot wrap.
    if (f->framesPerUnit == 0 || f->framesPerUnit > 65536 ||
        f->unitBytes != f->framesPerUnit * f->sourceFrameBytes)
      return false;
  } else {
    f->unitBytes = f->sourceFrameBytes;
  }
  f->outBits = bits == 8 ? 8 : 16;
  f->outFrameBytes = f->outBits / 8 * f->channels;
  return true;
}

void QtConvertPcm(const QtSoundFormat* f, const uint8_t* s, uint8_t* d, uint32_t frames) {
  uint32_t n = frames * f->channels;
  // Forward, one sample at a time: each output sample lands at or before its input.
  switch (f->form) {
    case QtPcmU8:
      if (d != s) memmove(d, s, n);
      break;
    case QtPcmS8:
      // Flipping the top bit moves the zero level from 0 to 0x80 and the lowest value from 0x80 to
      // 0.
      for (uint32_t i = 0; i < n; i++) d[i] = (uint8_t)(s[i] ^ 0x80);
      break;
    case QtPcm16LE:
      if (d != s) memmove(d, s, (size_t)n * 2);
      break;
    default: {
      // The rest keep their top 16 bits: where the high and the next byte of a sample lie.
      static const uint8_t kPlace[][3] = {
          {2, 0, 1},  // QtPcm16BE
          {0, 0, 0},  // QtPcm16LE (copied above)
          {3, 0, 1},  // QtPcm24BE
          {3, 2, 1},  // QtPcm24LE
          {4, 0, 1},  // QtPcm32BE
          {4, 3, 2},  // QtPcm32LE
      };
      // The rows follow the order of QtPcmForm from QtPcm16BE on, so a change to the enum must
      // change the table too.
      const uint8_t* k = kPlace[f->form - QtPcm16BE];
      for (uint32_t i = 0; i < n; i++, s += k[0], d += 2) {
        // Both bytes are read before either is written, since in place d[0] can be s[0]. For
        // QtPcm24LE the bytes 56 34 12 give hi = 12 and lo = 34, stored as 34 12; the lowest byte
        // is dropped without rounding.
        uint8_t hi = s[k[1]], lo = s[k[2]];
        d[0] = lo;
        d[1] = hi;
      }
      break;
    }
  }
}
