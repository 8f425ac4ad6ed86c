// A whole start-up of the player's command handling on random bytes: the stored text, the real
// command line and the quick-play text (split at the first two zero bytes), parsed, played as a
// playlist and every name turned into an open; then the shown size of a movie whose sizes come
// from the first bytes.  The buffer lives in a heap block of exactly its size, so a byte written
// past it is caught, and it must stay terminated.  The summary and the statistics line are
// formatted from records filled with the input's bytes, into buffers of random sizes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "codec/runtime/movie_runtime.h"
#include "player/player_settings.h"

namespace {

std::string TakePiece(const uint8_t*& p, size_t& n) {
  const uint8_t* end = (const uint8_t*)memchr(p, 0, n);
  size_t length = end ? (size_t)(end - p) : n;
  std::string piece((const char*)p, length);
  size_t used = end ? length + 1 : length;
  p += used;
  n -= used;
  return piece;
}

// Every field of a statistics record from the input, repeated as needed.
template <typename Record>
void FillRecord(Record* r, const uint8_t* data, size_t size) {
  uint8_t* bytes = (uint8_t*)r;
  for (size_t i = 0; i < sizeof(Record); i++) bytes[i] = data[(i * 7 + 3) % size];
}

void FormatTexts(const uint8_t* data, size_t size) {
  PlaybackSummary summary;
  RealtimeStats stats;
  FillRecord(&summary, data, size);
  FillRecord(&stats, data + 1, size - 1);
  SummaryExtras extras = {"DIB Section", summary.width, summary.height, 32};
  size_t summarySize = 1 + data[5] * 8, statsSize = 1 + data[6];
  std::unique_ptr<char[]> text(new char[summarySize]), line(new char[statsSize]);
  FormatSummary(text.get(), summarySize, &summary, &extras);
  FormatStatsLine(line.get(), statsSize, &stats);
  if (strnlen(text.get(), summarySize) == summarySize || strnlen(line.get(), statsSize) == statsSize)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t movieWidth = (uint32_t)data[0] << 4 | data[1] >> 4;
  uint32_t movieHeight = (uint32_t)data[2] << 4 | data[3] >> 4;
  uint32_t scaleMode = data[4] & 7;
  FormatTexts(data, size);
  const uint8_t* p = data + 8;
  size_t n = size - 8;
  std::string stored = TakePiece(p, n), real = TakePiece(p, n), quick = TakePiece(p, n);

  std::unique_ptr<char[]> buffer(new char[kCommandBufferSize]);
  AssembleCommandBuffer(buffer.get(), stored.c_str(), real.c_str());
  if (strnlen(buffer.get(), kCommandBufferSize) == kCommandBufferSize) abort();
  PlayerSettings s;
  InitPlayerSettings(&s, 1024, 768);
  ParsePlayerSwitches(buffer.get(), &s, quick.c_str());
  if (strnlen(buffer.get(), kCommandBufferSize) == kCommandBufferSize) abort();
  if (CommandNeedsHelp(buffer.get())) return 0;

  uint32_t flags = s.bufferFlags, displayWidth = movieWidth, displayHeight = movieHeight;
  ShownSizeForMovie(&s, &flags, movieWidth, movieHeight, &scaleMode, &displayWidth,
                    &displayHeight);

  std::unique_ptr<Playlist> list(new Playlist);
  StartPlaylist(list.get(), buffer.get(), &s);
  std::unique_ptr<MovieName> movie(new MovieName);
  char name[kCommandBufferSize];
  for (int opens = 0; opens < 64 && TakeNextName(list.get(), name, sizeof(name)); opens++) {
    if (ParseMovieName(name, movie.get()) &&
        strnlen(movie->path, sizeof(movie->path)) == sizeof(movie->path))
      abort();
    if (!NamesRemain(list.get()) && !NextPass(list.get(), &s)) break;
  }
  return 0;
}
