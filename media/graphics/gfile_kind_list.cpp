// Lists and numbered sequences as one input: every entry is opened once at the open to learn the
// sizes, rate and frame count, then again one after the other while frames are delivered. Each
// entry is a graphics input of its own (any kind, a list too, up to a nesting limit); the list
// takes its frames as they come and places them in its own window.
#include <string.h>

#include "media/graphics/gfile_extra.h"
#include "media/graphics/gfile_kinds.h"
#include "media/graphics/gfile_name.h"

namespace {

// Lists inside lists, as deep as this; a list naming itself stops here instead of recursing on.
const uint32_t kListNesting = 8;
uint32_t g_listDepth;

GFileRecord* OpenEntry(GFileRecord* r, const char* name, int32_t first, int32_t last) {
  GFileExtra* e = Extra(r);
  if (g_listDepth >= kListNesting) {
    GFileReport(r, 2, "Error opening: %s", name);
    return nullptr;
  }
  const int32_t* a = r->rateArguments;
  g_listDepth++;
  GFileRecord* entry = GFileOpen(name, r->flags, a[0], a[1], a[2], a[3], e->entryWidthRequest,
                                 e->entryHeightRequest, 0, 0, 0, 0, first, last, 0x10000, 0, 256,
                                 0, 0, 2, nullptr, "", r->callback);
  g_listDepth--;
  return entry;
}

// The next entry's name; false at the end of the list (the reader has rewound) or when a line
// did not fit (reported).
bool NextEntry(GFileRecord* r, char* out, uint32_t size, int32_t* first, int32_t* last) {
  GFileExtra* e = Extra(r);
  ListNextName(&e->list, kListGraphics, r->name, out, size, first, last);
  if (e->list.failed) {
    GFileReport(r, 2, "Error opening: %s", e->list.failedLine);
    return false;
  }
  return out[0] != 0;
}

}  // namespace

int GFileOpenList(GFileRecord* r) {
  GFileExtra* e = Extra(r);
  e->entryWidthRequest = r->widthRequest;
  e->entryHeightRequest = r->heightRequest;
  char name[kListLineMax + 1];
  int32_t first = 0, last = 0;
  ListReaderStart(&e->list, nullptr);
  bool pending = ListNextName(&e->list, kListGraphics, r->name, name, sizeof name, &first, &last);
  if (!pending) {
    if (!IsListFileName(r->name)) return 0;
    if (g_listDepth >= kListNesting) return -1;
    r->listFile = QelFileOpen(4096, r->name, QELFILE_READ);
    if (!r->listFile) return -1;
    ListReaderStart(&e->list, r->listFile);
  }
  uint64_t frames = 0, size = 0;
  bool any = false;
  for (;;) {
    if (!pending && !NextEntry(r, name, sizeof name, &first, &last)) break;
    pending = false;
    GFileReport(r, 0, "Opening %s...", name);
    GFileRecord* entry = OpenEntry(r, name, first, last);
    if (!entry) return -2;  // the entry reported its own error
    if (!any) {
      r->sourceNumerator = entry->adjustedNumerator;
      r->sourceDenominator = entry->adjustedDenominator;
    }
    any = true;
    if (entry->depth > r->depth) r->depth = entry->depth;
    if (entry->scaledWidth > r->sourceWidth) r->sourceWidth = entry->scaledWidth;
    if (entry->scaledHeight > r->sourceHeight) r->sourceHeight = entry->scaledHeight;
    r->hasSound |= entry->hasSound;
    r->hasAlpha |= entry->hasAlpha;
    frames += entry->outputFrames;
    size += GFileInputSize(entry);
    GFileClose(entry);
  }
  if (e->list.failed) return -2;
  if (frames == 0) {
    GFileReport(r, 2, "No files in the list file.");
    return -2;
  }
  GFileSetKindName(r, GFILE_KIND_LIST, nullptr);
  r->sourceFrames = frames > 0xFFFFFF ? 0xFFFFFF : (uint32_t)frames;
  GFileSetInputSize(r, size);
  // The list's picture is its entries' scaled size; the entries de-interlace themselves.
  r->widthRequest = 0;
  r->heightRequest = 0;
  r->deinterlaceMode = 0;
  GFileRewindList(r);
  return 1;
}

bool GFileReadList(GFileRecord* r, const GFileFilterSettings& f) {
  GFileRecord* entry = r->listChild;
  if (entry && entry->finished) {
    GFileClose(entry);
    entry = r->listChild = nullptr;
  }
  char name[kListLineMax + 1];
  int32_t first = 0, last = 0;
  GFileExtra* e = Extra(r);
  if (!entry) {
    if (!NextEntry(r, name, sizeof name, &first, &last) &&
        !NextEntry(r, name, sizeof name, &first, &last))
      return false;
    entry = r->listChild = OpenEntry(r, name, first, last);
    e->listFirst = first;
    e->listLast = last;
    GFileCopyName(e->listEntry, sizeof e->listEntry, name);
  }
  if (!r->initialSkipDone) {
    uint32_t skip = r->skip;
    while (entry && skip >= entry->sourceFrames) {
      skip -= entry->sourceFrames;
      GFileClose(entry);
      entry = r->listChild = nullptr;
      if (!NextEntry(r, name, sizeof name, &first, &last)) break;
      entry = r->listChild = OpenEntry(r, name, first, last);
      e->listFirst = first;
      e->listLast = last;
      GFileCopyName(e->listEntry, sizeof e->listEntry, name);
    }
    if (entry && skip > 0) {
      int32_t own = e->listFirst > 0 ? e->listFirst : 1;
      GFileClose(entry);
      entry = r->listChild = OpenEntry(r, e->listEntry, own + (int32_t)skip, e->listLast);
    }
  }
  if (!entry) {
    // No entry for this frame (it could not be opened): the frame stays black.
    GFileBlackFrame(r);
    return false;
  }
  // The list's window placed on this entry's picture.
  int32_t before, after;
  GFileClipAxis(r->clipXRequest, r->outputWidth, entry->scaledWidth, &r->clipSourceX,
                &r->copyWidth, &before, &after);
  r->leftMargin = -before;
  r->rightMargin = after;
  GFileClipAxis(r->clipYRequest, r->outputHeight, entry->scaledHeight, &r->clipSourceY,
                &r->copyHeight, &before, &after);
  r->topMargin = -before;
  r->bottomMargin = after;
  entry->clipSourceX = r->clipSourceX;
  entry->clipSourceY = r->clipSourceY;
  entry->copyWidth = r->copyWidth;
  entry->copyHeight = r->copyHeight;
  bool changed = GFileReadFrames(entry, f);
  r->workImageStart = entry->workImageStart;
  r->sourcePixels = entry->sourcePixels;
  r->sourcePitch = entry->sourcePitch;
  r->frameDepth = entry->frameDepth;
  r->frameBytes = entry->frameBytes;
  if (entry->workImageStart == entry->outputBuffer) {
    // The entry's frame is black: so is the list's.
    GFileBlackFrame(r);
    return false;
  }
  if (changed || r->sourceFramesRead == 0) {
    changed = changed || memcmp(r->sourcePalette, entry->sourcePalette, 768) != 0;
    memcpy(r->sourcePalette, entry->sourcePalette, 768);
  }
  return changed;
}

void GFileRewindList(GFileRecord* r) {
  if (r->listFile) QelFileSetPos(r->listFile, 0);
  if (Extra(r)) ListReaderStart(&Extra(r)->list, r->listFile);
  if (r->listChild) GFileClose(r->listChild);
  r->listChild = nullptr;
}
