// The mixer's track slots: which input tracks are kept, replaced or dropped and which tracks are
// added, the states of the new ones, and the silence they start with.
#include <string.h>

#include "encoder/mixer/mixer.h"

namespace {

// The read callback of every new track: the silence first, then the caller's own callback with
// the caller's user data, for the rest of the window.
uint32_t QELAPI FeedSilenceThenTrack(void* handle, uintptr_t state, void* buffer, uint32_t bytes) {
  ZivoTrackState* s = (ZivoTrackState*)state;
  uint32_t zeros = s->silence < bytes ? s->silence : bytes;
  memset(buffer, 0, zeros);
  s->silence -= zeros;
  if (zeros == bytes) return zeros;
  uint32_t got = s->savedRead(handle, s->savedUserData, (uint8_t*)buffer + zeros, bytes - zeros);
  // A callback cannot have written more than the rest of the window holds.
  if (got > bytes - zeros) got = bytes - zeros;
  return zeros + got;
}

// The first descriptor of the id that no earlier track took: two tracks of one id do not share a
// descriptor (and its callback's sound).
uint32_t MatchingDesc(const ZivoTrackDesc* descs, uint32_t descCount, const uint8_t* used,
                      uint32_t id) {
  for (uint32_t d = 0; d < descCount; d++)
    if (!used[d] && descs[d].id == id) return d;
  return kNoSlot;
}

}  // namespace

const char* PlanMixSlots(const MovieInfo& info, const ZivoTrackDesc* descs, uint32_t descCount,
                         uint8_t* used, MixSlots* slots, char* text, uint32_t size) {
  uint32_t tracks = info.header.trackCount;
  memset(used, 0, descCount);
  slots->inputTracks = tracks;
  slots->count = 0;
  for (uint32_t t = 0; t < tracks; t++) {
    uint32_t d = MatchingDesc(descs, descCount, used, MovieTrackId(info, t));
    if (d != kNoSlot) used[d] = 1;
    if (d != kNoSlot && !descs[d].read) {
      slots->inputSlot[t] = kNoSlot;
      continue;
    }
    slots->inputSlot[t] = slots->count;
    slots->slotDesc[slots->count++] = d;
  }
  slots->fromInput = slots->count;
  // Descriptors left over add tracks; a rate of 0 is a descriptor an earlier call already used.
  for (uint32_t d = 0; d < descCount; d++) {
    if (used[d] || descs[d].rate == 0 || !descs[d].read) continue;
    used[d] = 1;
    slots->slotDesc[slots->count++] = d;
  }
  for (uint32_t s = 0; s < slots->count; s++) {
    uint32_t d = slots->slotDesc[s];
    if (d == kNoSlot) continue;
    if (const char* problem = TrackDescProblem(descs[d], d + 1, text, size)) return problem;
  }
  return nullptr;
}

uint32_t MixSilenceBytes(uint32_t bytesPerSecond, int32_t delay, uint32_t rateNumerator,
                         uint32_t rateDenominator) {
  uint64_t bytes = 0;
  if (delay > 0) {
    bytes = ScaleBytes((uint64_t)(uint32_t)(delay - 1) * bytesPerSecond, rateDenominator,
                       rateNumerator);
  } else if (delay < 0) {
    bytes = (uint64_t)bytesPerSecond * (uint64_t)(-(int64_t)delay) / 1000;
  }
  if (bytes > 0xFFFFFFFFu) bytes = 0xFFFFFFFFu;
  return (uint32_t)bytes & ~3u;
}

bool BuildMixSlots(const MovieInfo& info, const ZivoTrackDesc* descs, int32_t delay,
                   MixSlots* slots) {
  const MovieHeader& h = info.header;
  for (uint32_t t = 0; t < slots->inputTracks; t++) {
    uint32_t s = slots->inputSlot[t];
    if (s == kNoSlot || slots->slotDesc[s] != kNoSlot) continue;
    ZivoTrackState* k = &slots->tracks[s];
    memset(k, 0, sizeof *k);
    k->id = MovieTrackId(info, t);
    k->format = MovieTrackFormat(info, t);
    k->largestPacket = MovieTrackLargestDecoded(info, t);
  }
  bool built = true;
  for (uint32_t s = 0; s < slots->count; s++) {
    uint32_t d = slots->slotDesc[s];
    if (d == kNoSlot) continue;
    ZivoTrackState* n = &slots->tracks[s];
    if (!built || !InitTrackState(descs[d], n, h.frames, h.rateNumerator, h.rateDenominator)) {
      memset(n, 0, sizeof *n);
      built = false;
      continue;
    }
    n->silence = MixSilenceBytes(n->bytesPerSecond, delay, h.rateNumerator, h.rateDenominator);
    n->savedRead = n->read;
    n->savedUserData = n->userData;
    n->read = FeedSilenceThenTrack;
    n->userData = (uintptr_t)n;
  }
  return built;
}

void FreeMixSlots(MixSlots* slots) {
  for (uint32_t s = 0; s < slots->count; s++) FreeTrackState(&slots->tracks[s]);
}

void MarkMixDescriptors(ZivoTrackDesc* descs, const uint8_t* used, uint32_t descCount) {
  for (uint32_t d = 0; d < descCount; d++)
    if (used[d]) descs[d].rate = 0;
}
