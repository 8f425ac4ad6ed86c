// Flic output through the flic writer, whose frames are the width rounded up to 4 wide.
#include <string.h>

#include "media/flic/flic_format.h"
#include "media/output/output_internal.h"

bool OutputFlicCreate(OGFileRecord* r) {
  // The writer adds ".flc" to a name without an extension: ask about the file it will make.
  const char* last = r->name;
  for (const char* p = r->name; *p; p++) {
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  }
  if (!strchr(last, '.')) strcat(r->name, ".flc");
  if (!(r->flags & 2) && !OutputAsk(r->name, r->flags & 1)) {
    OutputReport(r, "", 3);
    return false;
  }
  int64_t frameTime = (int64_t)r->rateDenominator * 100000 / r->rateNumerator;
  if (frameTime > 0x7FFFFFFF) frameTime = 0x7FFFFFFF;
  int32_t width = (r->width + 3) & ~3;
  r->flicWidth = width;
  r->frame = (uint8_t*)qelmalloc((uint32_t)width * (uint32_t)r->height);
  if (r->frame) {
    memset(r->frame, 0, (size_t)width * (size_t)r->height);
    r->flic = QelOFlicCreate(r->name, width, r->height, (int32_t)-frameTime);
  }
  if (!r->flic) {
    qelfree(r->frame);
    r->frame = nullptr;
    OutputReport(r, "Error creating the output flic.", 2);
    return false;
  }
  strcpy(r->description, r->name);
  return true;
}

void OutputFlicPut(OGFileRecord* r, const uint8_t* pixels, const uint8_t* palette) {
  // Rows are copied at the caller's pitch, so a pitch narrower than the flic's width is never
  // read past; the columns beyond the width stay 0.
  for (int32_t y = 0; y < r->height; y++) {
    memcpy(r->frame + (size_t)y * r->flicWidth, pixels + (size_t)y * r->sourcePitch, (size_t)r->width);
  }
  if (!QelOFlicPutNext(r->flic, r->frame, palette)) OutputFail(r);
  r->nextNumber++;
  r->written = QelFileGetPos(r->flic->file);
}

uint64_t OutputFlicClose(OGFileRecord* r) {
  uint32_t size = QelOFlicClose(r->flic);
  r->flic = nullptr;
  qelfree(r->frame);
  r->frame = nullptr;
  if (!size) r->error = 1;
  r->written = size;
  return size;
}
