// What the record keeps beyond its fixed layout (behind its `extra` pointer): the picture filters'
// state and the list reader's.
#ifndef MEDIA_GRAPHICS_GFILE_EXTRA_H
#define MEDIA_GRAPHICS_GFILE_EXTRA_H

#include "media/graphics/gfile_record.h"
#include "media/lists/list_reader.h"
#include "media/picture/picture_frame.h"
#include "media/still/still_image.h"

struct GFileExtra {
  GFilePicture picture;
  ListReader list;
  uint32_t listDepth;  // lists inside lists: how deep this record is
  char listEntry[kListLineMax + 1];  // the entry the list child was opened from
  int32_t listFirst, listLast;
  int32_t entryWidthRequest, entryHeightRequest;  // the caller's, for the entries
  char soundName[128];  // the sound input's name of a sound-only input
  bool pendingChanged;  // the palette child's pending frame changed its palette
  StillImage still, stillAlpha;  // the kit descriptors where the record cannot hold them
};

inline GFileExtra* Extra(GFileRecord* r) { return (GFileExtra*)r->extra; }

// Made with the record (false without memory) and freed with it.
bool GFileMakeExtra(GFileRecord* r);
void GFileFreeExtra(GFileRecord* r);

// Runs the picture filters over the frame image the kind left, and points the record at the
// result.
bool GFileFilterFrame(GFileRecord* r, const GFileFilterSettings& f);

#endif
