// Keeping the temporary file readable: the header's size, frame count and largest frame, the
// largest decoded size of each track and the index entries written since the last rewrite, so
// that a copy of the file reads as a movie of the frames written so far.
#include <chrono>
#include <thread>

#include "encoder/writer/movie_writer.h"
#include "encoder/writer/zivomake_record.h"
#include "platform/plat.h"

namespace {

const uint32_t kRewriteBytes = 200000;
const uint32_t kRewriteMillis = 60000;
const auto kRewritePatience = std::chrono::milliseconds(250);

// Under the lock. The tables' format words and ids never change after the first write, and the
// index entries below indexOnDisk are final: only what can have changed is written again. The
// order matters to a reader copying the file meanwhile (the file is readable while written): the
// frames and the index reach the file before the header's frame count that points at them.
void WriteHeaderAndIndex(ZivoMakeRecord* r) {
  QelFileHandle* f = r->file;
  uint64_t size = QelFileSize(f), back = QelFileGetPos(f);
  uint32_t frames = r->pub.framesWritten;
  uint32_t first = r->indexOnDisk;
  QelFileSetPos(f, MovieIndexOffset(r->trackCount) + 4 * (uint64_t)first);
  PutIndexEntries(f, r->index, first, frames);
  QelFileSetPos(f, MovieTablesOffset());
  PutLargestPackets(f, r->tracks, r->trackCount);
  QelFileSetPos(f, 4);
  QelFilePut32(f, (uint32_t)(size - 8));
  QelFilePut32(f, frames);
  QelFilePut32(f, r->largestFrame);
  QelFileSetPos(f, back);
  r->indexOnDisk = frames;
}

// Tries for the lock every millisecond, as long as the patience lasts.
bool TakeLockWithin(std::recursive_mutex& lock, std::chrono::milliseconds patience) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

bool RewriteHeader(ZivoMakeRecord* r, bool flush, bool wait) {
  if (wait) {
    r->fileLock.lock();
  } else if (!TakeLockWithin(r->fileLock, kRewritePatience)) {
    return false;
  }
  WriteHeaderAndIndex(r);
  if (flush) QelFileFlush(r->file, 1);
  r->fileLock.unlock();
  return true;
}

void PeriodicRewrite(ZivoMakeRecord* r) {
  uint64_t bytes;
  {
    std::lock_guard<std::recursive_mutex> hold(r->fileLock);
    bytes = QelFileSize(r->file);
  }
  uint32_t now = PlatSteadyMillis();
  if (bytes <= r->byteMark && now <= r->timeMark) return;
  r->byteMark = bytes + kRewriteBytes;
  r->timeMark = now + kRewriteMillis;
  RewriteHeader(r, true, false);
}
