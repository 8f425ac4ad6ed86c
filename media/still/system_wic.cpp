// The imaging component (WIC, windowscodecs) behind BMP, PNG, JPEG, TIFF and GIF: decoders over
// the file's bytes in memory, encoders onto the named file. Objects are made through COM per
// call, so any thread may call: a thread without COM gets it for the call's length.
#include <initguid.h>
#include <windows.h>
#include <wincodec.h>

#include <atomic>
#include <string.h>

#include "include/qelutil.h"
#include "media/still/still_formats.h"

namespace {

// COM for the length of one call. A thread already in a single-threaded apartment keeps it.
struct ComScope {
  bool undo = false;
  bool ok = false;
  ComScope() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    undo = SUCCEEDED(hr);
    ok = undo || hr == RPC_E_CHANGED_MODE;
  }
  ~ComScope() {
    if (undo) CoUninitialize();
  }
};

template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

IWICImagingFactory* MakeFactory() {
  IWICImagingFactory* f = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, (void**)&f)))
    return nullptr;
  return f;
}

const GUID* ContainerOf(int format) {
  switch (format) {
    case StillBmp: return &GUID_ContainerFormatBmp;
    case StillPng: return &GUID_ContainerFormatPng;
    case StillJpeg: return &GUID_ContainerFormatJpeg;
    case StillTif: return &GUID_ContainerFormatTiff;
    case StillGif: return &GUID_ContainerFormatGif;
  }
  return nullptr;
}

// How a decoded pixel format reaches the kit's image.
enum Path { PathIndexed, PathGrey, PathColour };
struct PixelClass {
  Path path;
  int bits;       // bits per pixel of the indexed and grey forms
  bool alpha;     // the format carries alpha
};

PixelClass Classify(const WICPixelFormatGUID& f) {
  struct Entry { const GUID* g; Path path; int bits; };
  static const Entry kTable[] = {
      {&GUID_WICPixelFormat1bppIndexed, PathIndexed, 1}, {&GUID_WICPixelFormat2bppIndexed, PathIndexed, 2},
      {&GUID_WICPixelFormat4bppIndexed, PathIndexed, 4}, {&GUID_WICPixelFormat8bppIndexed, PathIndexed, 8},
      {&GUID_WICPixelFormatBlackWhite, PathGrey, 1},     {&GUID_WICPixelFormat2bppGray, PathGrey, 2},
      {&GUID_WICPixelFormat4bppGray, PathGrey, 4},       {&GUID_WICPixelFormat8bppGray, PathGrey, 8},
      {&GUID_WICPixelFormat16bppGray, PathGrey, 16},
  };
  for (const Entry& e : kTable) {
    if (IsEqualGUID(*e.g, f)) return {e.path, e.bits, false};
  }
  static const GUID* const kAlpha[] = {
      &GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat32bppPBGRA, &GUID_WICPixelFormat32bppRGBA,
      &GUID_WICPixelFormat32bppPRGBA, &GUID_WICPixelFormat64bppRGBA, &GUID_WICPixelFormat64bppPRGBA,
      &GUID_WICPixelFormat64bppBGRA,
  };
  bool alpha = false;
  for (const GUID* g : kAlpha) alpha = alpha || IsEqualGUID(*g, f);
  return {PathColour, 24, alpha};
}

// One decoded first frame and what the kit makes of it.
struct Decoded {
  ComScope com;
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  UINT width = 0, height = 0;
  PixelClass cls{PathColour, 24, false};
  StillImage tags{};   // TIFF fields
  bool tiffAlpha = false;
  ~Decoded() {
    Release(frame);
    Release(decoder);
    Release(stream);
    Release(factory);
  }
};

int Open(int format, const uint8_t* data, uint32_t size, Decoded* d) {
  const GUID* container = ContainerOf(format);
  if (!container) return StillNotThisFormat;
  if (format == StillTif) {
    int r = TiffReadTags(data, size, &d->tags);
    if (r != StillOk) return r;
    d->tiffAlpha = TiffHasAlpha(d->tags);
  }
  if (!d->com.ok) return StillUnavailable;
  d->factory = MakeFactory();
  if (!d->factory) return StillUnavailable;
  if (FAILED(d->factory->CreateDecoder(*container, nullptr, &d->decoder))) return StillUnavailable;
  if (FAILED(d->factory->CreateStream(&d->stream)) ||
      FAILED(d->stream->InitializeFromMemory(const_cast<BYTE*>(data), size)))
    return StillNoMemory;
  if (FAILED(d->decoder->Initialize(d->stream, WICDecodeMetadataCacheOnDemand))) return StillDamaged;
  UINT frames = 0;
  if (FAILED(d->decoder->GetFrameCount(&frames)) || frames < 1) return StillDamaged;
  if (FAILED(d->decoder->GetFrame(0, &d->frame))) return StillDamaged;
  if (FAILED(d->frame->GetSize(&d->width, &d->height))) return StillDamaged;
  if (d->width < 1 || d->height < 1) return StillDamaged;
  // One column more than the picture at three bytes a pixel must fit the kit's images.
  if (d->width > StillMaxSide || d->height > StillMaxSide ||
      ((uint64_t)d->width + 1) * 3 * d->height > StillMaxImageBytes)
    return StillTooLarge;
  WICPixelFormatGUID pf;
  if (FAILED(d->frame->GetPixelFormat(&pf))) return StillDamaged;
  d->cls = Classify(pf);
  // Alpha pictures of a TIFF come as colour, whatever their samples are.
  if (d->tiffAlpha) d->cls = {PathColour, 24, true};
  return StillOk;
}

void Describe(const Decoded& d, int format, StillImage* info) {
  memset(info, 0, sizeof *info);
  info->width = (int32_t)d.width;
  info->height = (int32_t)d.height;
  info->depth = d.cls.path == PathColour ? 24 : 8;
  info->colours = d.cls.path == PathColour ? 0 : 1 << (d.cls.bits > 8 ? 8 : d.cls.bits);
  info->alphaBits = d.cls.alpha ? 8 : 0;
  info->type = format;
  if (format == StillTif) {
    info->compression = d.tags.compression;
    info->samples = d.tags.samples;
    info->photometric = d.tags.photometric;
  }
}

// The frame's pixels in one pixel format, top row first, rows `stride` apart.
int Pixels(Decoded* d, const WICPixelFormatGUID* as, uint32_t stride, uint8_t** out) {
  uint64_t total = (uint64_t)stride * d->height;
  if (total > 0xFFFFFFF0u) return StillTooLarge;
  uint8_t* buf = (uint8_t*)qelmalloc((uint32_t)total);
  if (!buf) return StillNoMemory;
  IWICBitmapSource* src = d->frame;
  // The converter comes from the factory, so qelutil imports nothing from the component's DLL
  // and loads where it is missing.
  IWICFormatConverter* converted = nullptr;
  if (as) {
    if (FAILED(d->factory->CreateFormatConverter(&converted)) ||
        FAILED(converted->Initialize(d->frame, *as, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
      Release(converted);
      qelfree(buf);
      return StillUnsupported;
    }
    src = converted;
  }
  WICRect all = {0, 0, (INT)d->width, (INT)d->height};
  HRESULT hr = src->CopyPixels(&all, stride, (UINT)total, buf);
  Release(converted);
  if (FAILED(hr)) {
    qelfree(buf);
    return StillDamaged;
  }
  *out = buf;
  return StillOk;
}

int TakePalette(Decoded* d, StillImage* image) {
  IWICPalette* pal = nullptr;
  if (FAILED(d->factory->CreatePalette(&pal))) return StillNoMemory;
  // A frame without its own table uses the file's (GIF's global colour table).
  HRESULT hr = d->frame->CopyPalette(pal);
  if (FAILED(hr)) hr = d->decoder->CopyPalette(pal);
  WICColor colours[256];
  UINT n = 0;
  if (SUCCEEDED(hr)) hr = pal->GetColors(256, colours, &n);
  Release(pal);
  if (FAILED(hr)) return StillDamaged;
  memset(image->palette, 0, kPaletteBytes);
  for (UINT i = 0; i < n && i < 256; i++) {
    image->palette[i * 4 + 0] = (uint8_t)colours[i];
    image->palette[i * 4 + 1] = (uint8_t)(colours[i] >> 8);
    image->palette[i * 4 + 2] = (uint8_t)(colours[i] >> 16);
  }
  image->colours = (int32_t)n;
  return StillOk;
}

int Fill(Decoded* d, StillImage* image, StillImage* alpha) {
  const int32_t w = (int32_t)d->width, h = (int32_t)d->height;
  const int depth = d->cls.path == PathColour ? 24 : 8;
  int r = StillCheckTarget(image, w, h, depth);
  if (r == StillOk && alpha) r = StillCheckTarget(alpha, w, h, 8);
  if (r != StillOk) return r;
  uint8_t* px = nullptr;
  uint32_t stride;
  // Colour comes as blue, green, red, with a fourth byte when the alpha is wanted, or when the
  // component converts the picture's format to four bytes only (Wine: 16-bit BMPs, 48-bit PNGs).
  uint32_t colourBytes = alpha ? 4 : 3;
  if (d->cls.path == PathColour) {
    stride = ((uint32_t)w * colourBytes + 3) & ~3u;
    r = Pixels(d, alpha ? &GUID_WICPixelFormat32bppBGRA : &GUID_WICPixelFormat24bppBGR, stride, &px);
    if (r != StillOk && r != StillNoMemory && !alpha) {
      colourBytes = 4;
      stride = (uint32_t)w * 4;
      r = Pixels(d, &GUID_WICPixelFormat32bppBGRA, stride, &px);
    }
  } else {
    // Indexed and grey pixels as they are, the leftmost in the top bits of a byte.
    stride = (uint32_t)(((uint64_t)w * d->cls.bits + 31) / 32 * 4);
    r = Pixels(d, nullptr, stride, &px);
  }
  if (r != StillOk) return r;
  memset(image->palette, 0, kPaletteBytes);
  image->colours = 0;
  if (d->cls.path == PathIndexed) r = TakePalette(d, image);
  else if (d->cls.path == PathGrey) StillGreyPalette(image);
  if (r != StillOk) {
    qelfree(px);
    return r;
  }
  const int bits = d->cls.bits;
  for (int32_t y = 0; y < h; y++) {
    const uint8_t* s = px + (uint64_t)y * stride;
    uint8_t* dst = StillRowFromTop(image, y);
    uint8_t* a = alpha ? StillRowFromTop(alpha, y) : nullptr;
    memset(dst, 0, (size_t)image->rowBytes);
    if (a) memset(a, 0, (size_t)alpha->rowBytes);
    if (depth == 24 && colourBytes == 3) {
      memcpy(dst, s, (size_t)w * 3);
      continue;
    }
    for (int32_t x = 0; x < w; x++) {
      if (depth == 24) {
        memcpy(dst + x * 3, s + x * 4, 3);
        if (a) a[x] = d->cls.alpha ? s[x * 4 + 3] : 255;
        continue;
      }
      uint32_t v;
      if (bits == 16) v = s[x * 2 + 1];  // the top byte of a little-endian sample
      else if (bits == 8) v = s[x];
      else v = (s[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
      // Grey levels of fewer bits spread over 0 to 255.
      if (d->cls.path == PathGrey && bits < 8) v = v * 255 / ((1u << bits) - 1);
      dst[x] = (uint8_t)v;
      if (a) a[x] = 255;
    }
  }
  qelfree(px);
  image->type = 0;
  if (alpha) StillGreyPalette(alpha);
  return StillOk;
}

// ---- Saving ---------------------------------------------------------------------------------------

struct Encoder {
  ComScope com;
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* options = nullptr;
  IWICPalette* palette = nullptr;
  bool created = false;  // the output file exists (made by this save)
  ~Encoder() {
    Release(palette);
    Release(options);
    Release(frame);
    Release(encoder);
    Release(stream);
    Release(factory);
  }
};

HRESULT SetOption(IPropertyBag2* bag, const wchar_t* name, VARIANT* v) {
  PROPBAG2 p;
  memset(&p, 0, sizeof p);
  p.pstrName = const_cast<LPOLESTR>(name);
  return bag->Write(1, &p, v);
}

// The format's one option as the encoder's properties.
int ApplyOption(int format, IPropertyBag2* bag, int32_t option) {
  VARIANT v;
  VariantInit(&v);
  if (format == StillJpeg) {
    v.vt = VT_R4;
    v.fltVal = (float)option / 100.0f;
    if (FAILED(SetOption(bag, L"ImageQuality", &v))) return StillUnsupported;
  } else if (format == StillTif) {
    v.vt = VT_UI1;
    v.bVal = WICTiffCompressionZIP;
    if (FAILED(SetOption(bag, L"TiffCompressionMethod", &v))) return StillUnsupported;
  }
  return StillOk;
}

// The picture's rows from the top, in the format the encoder took: its own 8-bit indexes, or
// blue, green, red (8-bit images expanded through their palette).
uint8_t* TopDown(const StillImage* image, bool indexed, uint32_t* stride) {
  uint32_t w = (uint32_t)image->width, h = (uint32_t)image->height;
  *stride = indexed ? (w + 3) & ~3u : (w * 3 + 3) & ~3u;
  uint8_t* buf = (uint8_t*)qelmalloc(*stride * h);
  if (!buf) return nullptr;
  for (uint32_t y = 0; y < h; y++) {
    const uint8_t* s = StillRowFromTop(image, (int32_t)y);
    uint8_t* d = buf + y * *stride;
    memset(d, 0, *stride);
    if (indexed || image->depth == 24) memcpy(d, s, indexed ? w : w * 3);
    else
      for (uint32_t x = 0; x < w; x++) memcpy(d + x * 3, image->palette + s[x] * 4, 3);
  }
  return buf;
}

int Encode(Encoder* e, int format, const wchar_t* wname, const StillImage* image, int32_t option) {
  if (!e->com.ok) return StillUnavailable;
  e->factory = MakeFactory();
  if (!e->factory) return StillUnavailable;
  if (FAILED(e->factory->CreateEncoder(*ContainerOf(format), nullptr, &e->encoder)))
    return StillUnavailable;
  if (FAILED(e->factory->CreateStream(&e->stream))) return StillNoMemory;
  if (FAILED(e->stream->InitializeFromFilename(wname, GENERIC_WRITE))) return StillWriteFailed;
  e->created = true;
  if (FAILED(e->encoder->Initialize(e->stream, WICBitmapEncoderNoCache))) return StillWriteFailed;
  if (FAILED(e->encoder->CreateNewFrame(&e->frame, &e->options))) return StillUnsupported;
  int r = ApplyOption(format, e->options, option);
  if (r != StillOk) return r;
  if (FAILED(e->frame->Initialize(e->options))) return StillUnsupported;
  if (FAILED(e->frame->SetSize((UINT)image->width, (UINT)image->height))) return StillUnsupported;
  // JPEG has no palette: its 8-bit images go out as colour.
  bool wantIndexed = image->depth == 8 && format != StillJpeg;
  WICPixelFormatGUID pf = wantIndexed ? GUID_WICPixelFormat8bppIndexed : GUID_WICPixelFormat24bppBGR;
  if (FAILED(e->frame->SetPixelFormat(&pf))) return StillUnsupported;
  bool indexed;
  if (IsEqualGUID(pf, GUID_WICPixelFormat8bppIndexed) && wantIndexed) indexed = true;
  else if (IsEqualGUID(pf, GUID_WICPixelFormat24bppBGR)) indexed = false;
  else return StillUnsupported;  // the encoder takes neither form: nothing we could hand it
  // An encoder that only takes colour gets an 8-bit image expanded, except where the format
  // must keep its palette.
  if (!indexed && wantIndexed && format == StillGif) return StillUnsupported;
  if (indexed) {
    WICColor colours[256];
    for (int i = 0; i < 256; i++) {
      const uint8_t* q = image->palette + i * 4;
      colours[i] = 0xFF000000u | (uint32_t)q[2] << 16 | (uint32_t)q[1] << 8 | q[0];
    }
    if (FAILED(e->factory->CreatePalette(&e->palette)) ||
        FAILED(e->palette->InitializeCustom(colours, 256)))
      return StillNoMemory;
    if (FAILED(e->frame->SetPalette(e->palette))) return StillUnsupported;
  }
  uint32_t stride = 0;
  uint8_t* rows = TopDown(image, indexed, &stride);
  if (!rows) return StillNoMemory;
  HRESULT hr = e->frame->WritePixels((UINT)image->height, stride, stride * (UINT)image->height, rows);
  qelfree(rows);
  if (FAILED(hr)) return StillWriteFailed;
  if (FAILED(e->frame->Commit()) || FAILED(e->encoder->Commit())) return StillWriteFailed;
  return StillOk;
}

}  // namespace

bool PlatformCodecsInit() {
  // 0 not tried, 1 available, 2 absent.
  static std::atomic<int> state{0};
  int s = state.load();
  if (s == 0) {
    ComScope com;
    IWICImagingFactory* f = com.ok ? MakeFactory() : nullptr;
    s = f ? 1 : 2;
    Release(f);
    state.store(s);
  }
  return s == 1;
}

int PlatformCodecInfo(int format, const uint8_t* data, uint32_t size, StillImage* info) {
  memset(info, 0, sizeof *info);
  Decoded d;
  int r = Open(format, data, size, &d);
  if (r != StillOk) return r;
  Describe(d, format, info);
  return StillOk;
}

int PlatformCodecLoad(int format, const uint8_t* data, uint32_t size, StillImage* image, StillImage* alpha) {
  Decoded d;
  int r = Open(format, data, size, &d);
  if (r == StillOk) r = Fill(&d, image, alpha);
  if (r == StillOk) {
    image->type = format;
    if (alpha) alpha->type = format;
  }
  return r;
}

int PlatformCodecSave(int format, const char* name, const StillImage* image, int32_t option) {
  if (!ContainerOf(format)) return StillBadImage;
  wchar_t wname[MAX_PATH];
  if (!name || !MultiByteToWideChar(CP_ACP, 0, name, -1, wname, MAX_PATH)) return StillWriteFailed;
  int r;
  bool created;
  {
    Encoder e;
    r = Encode(&e, format, wname, image, option);
    created = e.created;
  }  // the stream closes the file here
  // A save that failed leaves nothing behind; a file it never opened is not touched.
  if (r != StillOk && created) DeleteFileW(wname);
  return r;
}
