// WAV files and headerless PCM: the RIFF chunks walked with 64-bit positions that never pass the
// file's end, the "fmt " chunk checked for the PCM the converter handles, and the "data" size held
// to what the file really has (a WAV written to a pipe claims far more than it holds).
#include <string.h>

#include "media/sound/sfile_internal.h"

namespace {

uint32_t Le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

struct WaveLayout {
  uint32_t rate, bits, channels;
  uint64_t dataStart, dataBytes;
};

// False for anything but a RIFF "WAVE" with PCM of 8 or 16 bits, 1 or 2 channels and a rate,
// whose "data" chunk follows its "fmt " chunk.
bool WalkWave(QelFileHandle* f, WaveLayout* w) {
  uint64_t size = QelFileSize(f);
  uint8_t head[12];
  if (size < 12 || QelFileGet(f, head, 12) != 12) return false;
  if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  uint64_t pos = 12;
  while (pos + 8 <= size) {
    uint8_t chunk[8];
    QelFileSetPos(f, pos);  // (returns the position it leaves)
    if (QelFileGet(f, chunk, 8) != 8) return false;
    uint64_t length = Le32(chunk + 4);
    uint64_t body = pos + 8;
    if (memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (length < 16 || body + 16 > size || QelFileGet(f, fmt, 16) != 16) return false;
      if (Le16(fmt) != 1) return false;
      w->channels = Le16(fmt + 2);
      w->rate = Le32(fmt + 4);
      w->bits = Le16(fmt + 14);
      if ((w->bits != 8 && w->bits != 16) || (w->channels != 1 && w->channels != 2) || w->rate == 0)
        return false;
      haveFormat = true;
    } else if (memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      w->dataStart = body;
      w->dataBytes = length < size - body ? length : size - body;
      return true;
    }
    pos = body + length + (length & 1);
  }
  return false;
}

}  // namespace

bool SFileOpenWave(SFileRecord* r, const char* probeName, uint32_t rawFormat, uint64_t skip) {
  QelFileHandle* f = QelFileOpen(16384, probeName, QELFILE_READ);
  if (!f) return false;
  WaveLayout w;
  if (rawFormat == 0) {
    if (!WalkWave(f, &w)) {
      QelFileClose(f);
      return false;
    }
  } else {
    // A rate below 1 Hz has no sample to give (and would divide by zero further on).
    w.rate = rawFormat / 8;
    w.bits = (rawFormat & 2) ? 16 : 8;
    w.channels = (rawFormat & 1) ? 2 : 1;
    if (w.rate == 0) {
      QelFileClose(f);
      return false;
    }
    uint64_t size = QelFileSize(f);
    uint64_t last = size ? size - 1 : 0;
    w.dataStart = skip < last ? skip : last;
    w.dataBytes = size - w.dataStart;
  }
  r->file = f;
  r->sourceKind = SFileWave;
  strcpy(r->kindName, "Wave");
  r->sourceRate = w.rate;
  r->sourceBits = w.bits;
  r->sourceChannels = w.channels;
  r->sourceFrameBytes = w.bits * w.channels / 8;
  r->readSize = 16384;
  r->dataStart = w.dataStart;
  r->sourceBytes = w.dataBytes;
  SFileExtraOf(r)->framePeriod = 0;
  return true;
}
