// Lists and numbered sequences as one sound input: the entries are opened one at a time, each
// delivered in the format of the first entry that opened (or the format asked), one after the
// other. The open walks the whole list once to add up the entries' sound; entries that do not
// open are passed over, then and while reading.
#include <stdio.h>
#include <string.h>

#include "media/sound/sfile_internal.h"
#include "platform/plat.h"

namespace {

const char kNoFiles[] = "No files in the list file.";

// Entries that do not open, one after the other, after which the list is taken as ended: a
// sequence of a billion members that are not there would otherwise be probed one by one.
const uint32_t kFailuresMost = 10000;

// Lists being opened or read on this thread, innermost last. A list that names itself (or a list
// naming it back) would otherwise open itself without end: such an entry is passed over.
const uint32_t kListDepthMost = 8;
thread_local char tChain[kListDepthMost][260];
thread_local uint32_t tDepth = 0;

void FullName(const char* name, char* out, size_t size) {
  if (!PlatFullPathName(name, out, size)) {
    strncpy(out, name, size - 1);
    out[size - 1] = 0;
  }
}

bool SameName(const char* a, const char* b) {
  for (; *a && *b; a++, b++) {
    char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Pushes the list's name on the chain; false when it is there already or the chain is full.
bool EnterList(const char* name) {
  if (tDepth >= kListDepthMost) return false;
  char full[260];
  FullName(name, full, sizeof full);
  for (uint32_t i = 0; i < tDepth; i++)
    if (SameName(tChain[i], full)) return false;
  memcpy(tChain[tDepth++], full, sizeof full);
  return true;
}
void LeaveList() { tDepth--; }

// Output bytes an entry delivers: its source bytes at the output's rate and sample frame size,
// whole output sample frames.
uint64_t EntryBytes(const SFileRecord* e) {
  uint64_t per = (uint64_t)e->sourceFrameBytes * e->sourceRate;
  if (per == 0 || e->outputFrameBytes == 0) return 0;
  uint64_t bytes = e->sourceBytes * e->outputRate * e->outputBits * e->outputChannels / 8 / per;
  return bytes - bytes % e->outputFrameBytes;
}

// The next entry that opens, in the list's output format; null at the end of the list (or on a
// line the reader could not take).
SFileRecord* OpenNextEntry(SFileRecord* r, int32_t rate, int32_t bits, int32_t channels) {
  SFileExtra* x = SFileExtraOf(r);
  char name[sizeof r->name];
  for (uint32_t failed = 0; failed < kFailuresMost; failed++) {
    int32_t first = 0, last = 0;
    ListNextName(&x->list, kListSound, r->name, name, sizeof name, &first, &last);
    if (name[0] == 0) return nullptr;
    SFileRecord* e = SFileOpen(name, rate, bits, channels, first, last, 0, 0, 0, 0, nullptr);
    if (!e) {
      // A repeated line that does not open fails the same way every time: its repeats go too
      // (a line "x.wav /l100000000" would otherwise be probed that often).
      if (x->list.repeatLeft > 0 && strcmp(name, x->list.repeated) == 0) x->list.repeatLeft = 0;
      continue;
    }
    memcpy(x->entryName, name, sizeof name);
    x->entryFirst = first;
    x->entryLast = last;
    return e;
  }
  return nullptr;
}

}  // namespace

bool SFileOpenList(SFileRecord* r, const char* name, int32_t rate, int32_t bits, int32_t channels,
                   bool* opened) {
  SFileExtra* x = SFileExtraOf(r);
  *opened = false;
  char member[sizeof r->name];
  ListReaderStart(&x->list, nullptr);
  bool sequence = ListNextName(&x->list, kListSound, r->name, member, sizeof member, nullptr,
                               nullptr) == 1;
  if (!sequence && !IsListFileName(name)) return false;
  if (!EnterList(r->name)) return true;
  if (sequence) {
    ListReaderStart(&x->list, nullptr);
  } else {
    r->listFile = QelFileOpen(4096, r->name, QELFILE_READ);
    if (!r->listFile) {
      LeaveList();
      return true;
    }
    ListReaderStart(&x->list, r->listFile);
  }
  r->sourceKind = SFileList;
  strcpy(r->kindName, "List");

  uint64_t total = 0;
  bool known = false;
  for (;;) {
    SFileRecord* e = OpenNextEntry(r, rate, bits, channels);
    if (!e) break;
    if (!known) {
      known = true;
      rate = (int32_t)e->outputRate;
      bits = (int32_t)e->outputBits;
      channels = (int32_t)e->outputChannels;
    }
    total += EntryBytes(e);
    SFileClose(e);
  }
  LeaveList();
  if (x->list.failed) {
    char text[160];
    snprintf(text, sizeof text, "Error opening: %s", x->list.failedLine);
    SFileReport(r, text, 2);
    return true;
  }
  if (total == 0) {
    SFileReport(r, kNoFiles, 2);
    return true;
  }
  r->sourceRate = (uint32_t)rate;
  r->sourceBits = (uint32_t)bits;
  r->sourceChannels = (uint32_t)channels;
  r->sourceFrameBytes = r->sourceBits * r->sourceChannels / 8;
  r->sourceBytes = total;
  *opened = true;
  return true;
}

uint32_t SFileGetList(SFileRecord* r, uint8_t* out, uint32_t bytes) {
  if (bytes > r->bytesLeft) bytes = (uint32_t)(r->bytesLeft - r->bytesLeft % r->outputFrameBytes);
  const int32_t rate = (int32_t)r->outputRate, bits = (int32_t)r->outputBits,
                channels = (int32_t)r->outputChannels;
  if (!EnterList(r->name)) {
    r->finished = 1;
    return 0;
  }
  uint32_t done = 0;
  while (done < bytes && !r->finished) {
    SFileRecord* e = r->listEntry;
    if (e && e->finished) {
      SFileClose(e);
      e = r->listEntry = nullptr;
    }
    if (!e) {
      // The start of the range: whole entries are passed over, the one it falls in is opened
      // that much later.
      SFileExtra* x = SFileExtraOf(r);
      for (e = OpenNextEntry(r, rate, bits, channels); e && r->discard > 0;) {
        uint64_t have = EntryBytes(e);
        SFileClose(e);
        if (have <= r->discard) {
          r->discard -= have;
          e = OpenNextEntry(r, rate, bits, channels);
          continue;
        }
        uint64_t ms = r->discard / r->outputFrameBytes * 1000 / r->outputRate;
        r->discard = 0;
        int64_t start = (int64_t)(x->entryFirst > 0 ? x->entryFirst : 0) + (int64_t)ms;
        if (start > 0x7FFFFFFF) start = 0x7FFFFFFF;
        e = SFileOpen(x->entryName, rate, bits, channels, (int32_t)start, x->entryLast, 0, 0, 0,
                      0, nullptr);
        if (!e) e = OpenNextEntry(r, rate, bits, channels);
      }
      if (!e) {
        r->finished = 1;
        break;
      }
      r->listEntry = e;
    }
    uint32_t got = SFileGet(e, out + done, bytes - done);
    if (got == 0) e->finished = 1;  // an entry that gives nothing ends: the list goes on
    done += got;
    r->bytesLeft -= got < r->bytesLeft ? got : r->bytesLeft;
    if (r->bytesLeft == 0) r->finished = 1;
  }
  LeaveList();
  return done;
}

void SFileRewindList(SFileRecord* r) {
  SFileCloseList(r);
  if (r->listFile) QelFileSetPos(r->listFile, 0);
  ListReaderStart(&SFileExtraOf(r)->list, r->listFile);
}

void SFileCloseList(SFileRecord* r) {
  if (r->listEntry) SFileClose(r->listEntry);
  r->listEntry = nullptr;
}
