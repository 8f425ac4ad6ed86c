// One track's AudioPacket of one frame: PCM pulled through the track's read callback into the
// audio encoder's window, coded frame by frame until the track is as far ahead as it should be.
#include <string.h>

#include "encoder/writer/track_state.h"

bool WriteAudioPacket(QelFileHandle* file, ZivoTrackState* s, uint32_t frame,
                      uint32_t rateNumerator, void* handleArg, uint32_t rateDenominator) {
  uint64_t due = ScaleBytes((uint64_t)frame * s->bytesPerSecond, rateDenominator, rateNumerator);
  uint64_t limit = due > UINT64_MAX - s->lead ? UINT64_MAX : due + s->lead;
  uint64_t start = QelFileGetPos(file);
  QelFilePut32(file, 0);  // the length word: 0 while the track has nothing to add
  if (s->consumed >= limit || s->remaining == 0) return true;
  QelFilePut32(file, 0);  // the decoded size, written once it is known

  bool coded = true;
  uint64_t decoded = 0;
  for (;;) {
    uint32_t wanted = 0;
    uint8_t* window = (uint8_t*)AudioEncoderPcmSlot(s->encoder, &wanted);
    uint32_t got = 0;
    if (!s->ended) {
      got = s->read ? s->read(handleArg, s->userData, window, wanted) : 0;
      if (got > wanted) got = wanted;  // a callback cannot have written more than the window holds
      if (got < wanted) {
        // The track ends here: this window is padded with silence, as far as the movie still
        // wants sound.
        s->ended = 1;
        if (s->remaining > got) {
          uint64_t fill = s->remaining - got;
          if (fill > wanted - got) fill = wanted - got;
          memset(window + got, 0, (size_t)fill);
          got += (uint32_t)fill;
        }
      }
    }
    s->pcmIn += s->bits == 8 ? got / 2 : got;
    uint32_t taken = 0;
    uint32_t bytes = EncodeAudioBlock(s->encoder, got, s->quality, s->packed, s->packedCapacity,
                                      &taken);
    if (bytes == 0) {
      coded = false;
      break;
    }
    s->bytesOut += bytes;
    QelFilePutNB(file, s->packed, bytes);
    uint64_t used = taken < s->remaining ? taken : s->remaining;
    s->consumed += used;
    s->remaining -= used;
    decoded += used;
    if (s->ended) {
      // An ended track is due only what it was given; the encoder still holds the end of that
      // (its overlap), which the next coded frames give out without new sound.
      uint64_t held = s->encoder->pcmGiven - s->consumed;
      if (s->remaining > held || taken == 0) s->remaining = taken == 0 ? 0 : held;
    }
    if (s->consumed >= limit || s->remaining == 0) break;
  }

  uint64_t end = QelFileGetPos(file);
  // A packet is at most a few coded frames, and decoded sizes are bounded likewise.
  uint32_t packetSize = (uint32_t)decoded;
  QelFileSetPos(file, start);
  QelFilePut32(file, (uint32_t)(end - start - 4));
  QelFilePut32(file, packetSize);
  if (packetSize > s->largestPacket) s->largestPacket = packetSize;
  QelFileSetPos(file, end);
  return coded;
}
