// Numbered stills through the still-image kit: one file a frame, named from the template.
#include <string.h>

#include "media/output/output_internal.h"
#include "media/still/still_image.h"

namespace {

// A still's name must leave room for "first to last" in the description.
const uint32_t kStillNameBytes = (sizeof(((OGFileRecord*)0)->description) - 4) / 2;

struct StillKindEntry {
  int kind;
  int format;
};
static const StillKindEntry kStillFormats[] = {
    {kOutBmp, StillBmp}, {kOutJpeg, StillJpeg}, {kOutTga, StillTga}, {kOutTif, StillTif},
    {kOutPcx, StillPcx}, {kOutGif, StillGif},   {kOutPng, StillPng},
};

StillImage* ImageOf(OGFileRecord* r) { return (StillImage*)r->image; }

// Gives 0 for a kind that has no entry in kStillFormats.
int FormatOf(int kind) {
  for (const StillKindEntry& e : kStillFormats) {
    if (e.kind == kind) return e.format;
  }
  return 0;
}

// The save option of a kind: TGA run-length coded, TIFF compressed (never LZW), JPEG its quality.
int32_t OptionOf(const OGFileRecord* r) {
  switch (r->kind) {
    case kOutJpeg: return r->jpegQuality;
    case kOutTga: return 1;
    case kOutTif: return 1;
    default: return 0;
  }
}

// The count includes the dot, so ".bmp" gives 4 and a name without a dot gives 0, which is how
// OutputStillName finds the number field in front of the extension.
uint32_t ExtensionChars(const char* templ) {
  const char* dot = strrchr(templ, '.');
  return dot ? (uint32_t)strlen(dot) : 0;
}

// Works only once OutputStillCreate has put the template in r->name, and needs frameCount
// unchanged since then, because the field's width is worked out again from it. With 120 frames
// "shot.bmp" becomes "shot###.bmp", and number 7 gives "shot007.bmp".
bool NameOf(const OGFileRecord* r, int32_t number, char* out) {
  return OutputStillName(r->name, OutputDigits(r->frameCount), ExtensionChars(r->name), number, out,
                         kStillNameBytes);
}

// The frame into the image, bottom-up.
void CopyFrame(OGFileRecord* r, const uint8_t* pixels, const uint8_t* palette) {
  StillImage* img = ImageOf(r);
  int32_t w = r->width;
  // sourcePitch counts pixels, so a true-colour row is four times as many bytes.
  size_t srcRow = (size_t)r->sourcePitch * (r->trueColour ? 4 : 1);
  uint8_t* dst = r->lastRow;
  for (int32_t y = 0; y < r->height; y++, pixels += srcRow, dst += r->rowStep) {
    if (r->trueColour) {
      // Keeps the first three bytes of each 4-byte pixel and drops the fourth.
      for (int32_t x = 0; x < w; x++) memcpy(dst + 3 * x, pixels + 4 * x, 3);
    } else if (r->depth == 24) {
      for (int32_t x = 0; x < w; x++) {
        // The palette is red, green, blue and the image is blue, green, red, hence the swapped
        // indices; without a palette the frame comes out black.
        const uint8_t* c = palette ? palette + 3 * pixels[x] : nullptr;
        uint8_t* d = dst + 3 * x;
        d[0] = c ? c[2] : 0;
        d[1] = c ? c[1] : 0;
        d[2] = c ? c[0] : 0;
      }
    } else {
      memcpy(dst, pixels, (size_t)w);
    }
  }
  // Without a palette the previous one stays.
  if (r->depth == 8 && palette) {
    OutputColourTable(palette, img->palette);
  }
  img->colours = r->depth == 8 ? 256 : 0;
  img->type = 0;
}

}  // namespace

bool OutputStillCreate(OGFileRecord* r) {
  // The image header lives inside the record, so it needs no allocation of its own and lasts as
  // long as the record.
  StillImage* img = (StillImage*)r->imageDescriptor.bytes;
  static_assert(sizeof(StillImage) <= sizeof(r->imageDescriptor), "the descriptor fits its field");
  r->image = img;
  char templ[sizeof r->name];
  const char* ext = strrchr(r->name, '.');
  if (!OutputStillTemplate(r->name, ext ? ext + 1 : "", OutputDigits(r->frameCount), templ,
                           sizeof templ)) {
    OutputReport(r, "The output file name is too long.", 2);
    return false;
  }
  // From here on r->name is the template, which NameOf relies on.
  strcpy(r->name, templ);
  char first[kStillNameBytes];
  char last[kStillNameBytes];
  // The widest number the count asks for must fit as well as the first.
  if (!NameOf(r, 0, first) || !NameOf(r, r->frameCount > 0 ? r->frameCount - 1 : 0, last)) {
    OutputReport(r, "The output file name is too long.", 2);
    return false;
  }
  // Read once here, so OptionOf passes the same quality for each still of the sequence.
  if (r->kind == kOutJpeg) r->jpegQuality = StillJpegLevel();
  if (StillImageAlloc(img, r->width, r->height, r->depth) != StillOk) {
    OutputReport(r, "Out of memory.", 2);
    return false;
  }
  // A negative step from the last row makes CopyFrame write upwards: with 480 rows of 1920 bytes
  // it starts at offset 919680 and goes back 1920 a row.
  r->rowStep = -img->rowBytes;
  r->lastRow = img->bits + (size_t)(r->height - 1) * (size_t)img->rowBytes;
  // Flag 2 skips the question, which names only the first still. The image is already allocated by
  // now, so a refusal has to free it.
  if (!(r->flags & 2) && !OutputAsk(first, r->flags & 1)) {
    StillImageFree(img);
    OutputReport(r, "", 3);
    return false;
  }
  return true;
}

void OutputStillPut(OGFileRecord* r, const uint8_t* pixels, const uint8_t* palette) {
  char name[kStillNameBytes];
  if (!NameOf(r, r->nextNumber, name)) {
    OutputFail(r);
    return;
  }
  // Advanced before the save, so a still that fails to save leaves a gap in the numbers instead of
  // passing its number to the next frame.
  r->nextNumber++;
  CopyFrame(r, pixels, palette);
  QelVICInit();
  const StillCodec* codec = StillCodecOf(FormatOf(r->kind));
  int result = codec && codec->save ? codec->save(name, ImageOf(r), OptionOf(r)) : StillUnavailable;
  if (result != StillOk) {
    OutputFail(r);
    return;
  }
  r->written += qelfilesize(name);
  // An empty firstStill means no still has been saved yet; later saves rebuild the description
  // from it, so it runs from the first still to the latest.
  if (!r->firstStill[0]) {
    strcpy(r->firstStill, name);
    strcpy(r->description, name);
  } else {
    // Both names are at most kStillNameBytes - 1 characters, so "first to last" always fits.
    size_t a = strlen(r->firstStill), b = strlen(name);
    memcpy(r->description, r->firstStill, a);
    memcpy(r->description + a, " to ", 4);
    memcpy(r->description + a + 4, name, b + 1);
  }
}

uint64_t OutputStillClose(OGFileRecord* r) {
  StillImageFree(ImageOf(r));
  return r->written;
}
