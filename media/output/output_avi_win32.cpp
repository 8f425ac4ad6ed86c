// AVI output through the platform's video library (AVIFIL32) and the codec the user picks.
//
// The library as it is shipped refuses a stream, or a stream's first format, once any stream has
// written data; so the video format is set as soon as it is known (at creation for 24-bit frames,
// at the first frame for 8-bit ones, whose palette comes with it) and the sound stream's format
// when it is made, which callers do before their first frame. The video stream is created with
// no handler: uncompressed frames must not claim a compressor, and readers take the compression
// from the format.
#include <windows.h>
#include <vfw.h>

#include <atomic>
#include <string.h>

#include "media/avi/avi_library.h"
#include "media/guard/guard.h"
#include "media/output/output_internal.h"

namespace {

const char kCreateError[] = "Error creating the output AVI file.";
const char kCrashSystem[] =
    "Windows crashed while creating the output AVI file.\n\nThis means the Windows multimedia "
    "subsystem is broken somehow.\n\nThere isn't anything Zivo can do to work around this problem.";
const char kCrashCodec[] =
    "Windows crashed while creating the output AVI file.\n\nThis usually means that the codec you "
    "chose is broken somehow.\n\nThere isn't anything Zivo can do to work around this problem.";
const char kCrashFrame[] =
    "Windows crashed while compressing this frame of the AVI file.\n\nThis usually means that the "
    "codec you chose is broken somehow.\n\nZivo will skip this compressing this frame, but you "
    "might get a corrupted AVI file as a result.";
const char kCrashSound[] =
    "Windows crashed while submitting new audio to the AVI file.\n\nThis usually means that the "
    "Windows multimedia subsystem is broken somehow.\n\nZivo will skip this sound, but you might "
    "get a corrupted or out of synch AVI file as a result.";
const char kSoundError[] = "Error creating the output sound track.";
const char kCodecFallback[] =
    "The codec you chose could not compress these frames, so they are written uncompressed.";

std::atomic<bool> gWarnFrame{true};
std::atomic<bool> gWarnSound{true};
OutputCodecRoutine gChooser = nullptr;

BITMAPINFOHEADER* HeaderOf(OGFileRecord* r) { return (BITMAPINFOHEADER*)r->dibHeader; }
uint32_t FormatBytes(OGFileRecord* r) { return 40 + (r->depth == 8 ? 1024 : 0); }
PAVISTREAM VideoOf(OGFileRecord* r) { return (PAVISTREAM)r->videoStream; }

void ReportCreateCrash(OGFileRecord* r, const char* text) {
  OutputReport(r, text, 2);
  OutputReport(r, kCreateError, 2);
}

// The first format of the video stream; when the chosen codec takes the choice and then refuses
// the format, the frames go to the uncompressed stream instead of nowhere.
bool SetFirstVideoFormat(OGFileRecord* r) {
  r->videoFormatSet = 1;
  HRESULT hr = E_FAIL;
  if (!QelGuard([&] { hr = AVIStreamSetFormat(VideoOf(r), 0, r->dibHeader, (LONG)FormatBytes(r)); })) {
    hr = E_FAIL;
  }
  if (hr == 0) return true;
  if (!r->uncompressedStream) return false;
  OutputReport(r, kCodecFallback, 4);
  PAVISTREAM compressed = VideoOf(r);
  QelGuard([&] { AVIStreamRelease(compressed); });
  r->videoStream = r->uncompressedStream;
  r->uncompressedStream = nullptr;
  if (!QelGuard([&] { hr = AVIStreamSetFormat(VideoOf(r), 0, r->dibHeader, (LONG)FormatBytes(r)); })) {
    hr = E_FAIL;
  }
  return hr == 0;
}

void ReleaseAll(OGFileRecord* r) {
  PAVISTREAM streams[3] = {(PAVISTREAM)r->videoStream, (PAVISTREAM)r->uncompressedStream,
                           (PAVISTREAM)r->soundStream};
  for (PAVISTREAM s : streams) {
    if (s) QelGuard([&] { AVIStreamRelease(s); });
  }
  PAVIFILE file = (PAVIFILE)r->aviFile;
  if (file) QelGuard([&] { AVIFileRelease(file); });
  r->videoStream = r->uncompressedStream = r->soundStream = r->aviFile = nullptr;
}

bool ChooseCodec(OGFileRecord* r, void* owner, AVICOMPRESSOPTIONS* options, bool* fromDialog) {
  memset(options, 0, sizeof *options);
  options->dwQuality = 9999;
  if (gChooser) {
    OutputCodecChoice choice = {0, 0};
    gChooser(&choice);
    if (choice.cancel) return false;
    options->fccType = streamtypeVIDEO;
    options->fccHandler = choice.handler ? choice.handler : mmioFOURCC('D', 'I', 'B', ' ');
    *fromDialog = false;
    return true;
  }
  LPAVICOMPRESSOPTIONS list[1] = {options};
  PAVISTREAM streams[1] = {VideoOf(r)};
  *fromDialog = true;
  return AVISaveOptions((HWND)owner, 0, 1, streams, list) == TRUE;
}

}  // namespace

extern "C" void QELAPI QelAVIInit(void) { AviLibraryStart(); }

bool OutputAviAvailable() { return true; }
void OutputSetCodecChooser(OutputCodecRoutine chooser) { gChooser = chooser; }
void OutputForgetWarnings() {
  gWarnFrame = true;
  gWarnSound = true;
}

bool OutputAviCreate(OGFileRecord* r, void* owner) {
  if (!(r->flags & 2) && !OutputAsk(r->name, r->flags & 1)) {
    OutputReport(r, "", 3);
    return false;
  }
  strcpy(r->description, r->name);
  uint32_t rowBytes = ((uint32_t)r->depth * (uint32_t)r->width + 31) / 32 * 4;
  uint32_t imageSize = rowBytes * (uint32_t)r->height;
  // After the bits, for 8-bit frames: the colour table last given to the library.
  uint32_t blockSize = FormatBytes(r) + imageSize + (r->depth == 8 ? 1024 : 0);
  uint8_t* block = (uint8_t*)qelmalloc(blockSize);
  if (!block) {
    OutputReport(r, "Out of memory.", 2);
    return false;
  }
  memset(block, 0, blockSize);
  BITMAPINFOHEADER* h = (BITMAPINFOHEADER*)block;
  h->biSize = 40;
  h->biWidth = r->width;
  h->biHeight = r->height;
  h->biPlanes = 1;
  h->biBitCount = (WORD)r->depth;
  h->biCompression = BI_RGB;
  h->biSizeImage = imageSize;
  h->biClrUsed = r->depth == 8 ? 256 : 0;
  r->dibHeader = block;
  r->dibColours = r->depth == 8 ? block + 40 : nullptr;
  uint8_t* bits = block + FormatBytes(r);
  r->dibRowStep = -(int32_t)rowBytes;
  r->dibLastRow = bits + (size_t)(r->height - 1) * rowBytes;

  PAVIFILE file = nullptr;
  HRESULT hr = E_FAIL;
  const char* name = r->name;
  if (!QelGuard([&] {
        QelAVIInit();
        QelFileErase(name);
        hr = AVIFileOpenA(&file, name, OF_WRITE | OF_CREATE, nullptr);
      })) {
    ReportCreateCrash(r, kCrashSystem);
    goto failed;
  }
  if (hr != 0 || !file) goto refused;
  r->aviFile = file;
  {
    AVISTREAMINFOA info;
    memset(&info, 0, sizeof info);
    info.fccType = streamtypeVIDEO;
    info.dwScale = (DWORD)r->rateDenominator;
    info.dwRate = (DWORD)r->rateNumerator;
    info.dwSuggestedBufferSize = imageSize;
    SetRect(&info.rcFrame, 0, 0, r->width, r->height);
    PAVISTREAM stream = nullptr;
    if (!QelGuard([&] { hr = AVIFileCreateStreamA(file, &stream, &info); })) {
      ReportCreateCrash(r, kCrashSystem);
      goto failed;
    }
    if (hr != 0 || !stream) goto refused;
    r->videoStream = stream;
  }
  {
    AVICOMPRESSOPTIONS options;
    bool chosen = false, fromDialog = false;
    PAVISTREAM compressed = nullptr;
    if (!QelGuard([&] {
          chosen = ChooseCodec(r, owner, &options, &fromDialog);
          if (chosen && AVIMakeCompressedStream(&compressed, VideoOf(r), &options, nullptr) != 0) {
            compressed = nullptr;
          }
          if (fromDialog) {
            LPAVICOMPRESSOPTIONS list[1] = {&options};
            AVISaveOptionsFree(1, list);
          }
        })) {
      ReportCreateCrash(r, kCrashCodec);
      goto failed;
    }
    if (!chosen) goto refused;
    if (compressed) {
      r->uncompressedStream = r->videoStream;
      r->videoStream = compressed;
    }
  }
  r->opened = 1;
  // 24-bit frames have all their format now; 8-bit ones wait for the first palette.
  if (r->depth == 24 && !SetFirstVideoFormat(r)) goto refused;
  return true;

refused:
  OutputReport(r, kCreateError, 2);
failed:
  ReleaseAll(r);
  qelfree(r->dibHeader);
  r->dibHeader = nullptr;
  QelFileErase(r->name);
  return false;
}

void OutputAviPut(OGFileRecord* r, const uint8_t* pixels, const uint8_t* palette) {
  size_t srcRow = (size_t)r->sourcePitch * (r->trueColour ? 4 : 1);
  uint8_t* dst = r->dibLastRow;
  for (int32_t y = 0; y < r->height; y++, pixels += srcRow, dst += r->dibRowStep) {
    if (r->trueColour) {
      for (int32_t x = 0; x < r->width; x++) memcpy(dst + 3 * x, pixels + 4 * x, 3);
    } else {
      memcpy(dst, pixels, (size_t)r->width);
    }
  }
  if (r->depth == 8 && palette) {
    OutputColourTable(palette, r->dibColours);
  }
  BITMAPINFOHEADER* h = HeaderOf(r);
  uint8_t* bits = (uint8_t*)r->dibHeader + FormatBytes(r);
  if (!r->videoFormatSet) {
    if (!SetFirstVideoFormat(r)) {
      OutputFail(r);
      return;
    }
  }
  // The format changes only with the palette. The library as shipped takes every format given
  // after the first frame for a palette change (and refuses them after a few), so an unchanged
  // one is not given again.
  uint8_t* given = bits + h->biSizeImage;
  bool change = r->depth == 8 && memcmp(given, r->dibColours, 1024) != 0;
  if (r->depth == 8 && r->nextNumber == 0) memcpy(given, r->dibColours, 1024), change = false;
  HRESULT set = 0, wrote = E_FAIL;
  LONG bytes = 0;
  int32_t index = r->nextNumber;
  if (!QelGuard([&] {
        if (change) set = AVIStreamSetFormat(VideoOf(r), index, h, (LONG)FormatBytes(r));
        if (set == 0) {
          wrote = AVIStreamWrite(VideoOf(r), index, 1, bits, (LONG)h->biSizeImage, AVIIF_KEYFRAME,
                                 nullptr, &bytes);
        }
      })) {
    if (gWarnFrame.exchange(false)) OutputReport(r, kCrashFrame, 4);
    OutputReport(r, "Error writing frame...", 0);
    r->error = 1;
    return;
  }
  if (set != 0 || wrote != 0) {
    OutputFail(r);
    return;
  }
  if (change) memcpy(given, r->dibColours, 1024);
  r->nextNumber++;
  r->written += (uint64_t)bytes;
}

static bool PlanOf(OGFileRecord* r, OutputSoundPlan* plan) {
  plan->blockAlign = (uint32_t)r->soundBlockAlign;
  plan->bytesPerSecond = (uint32_t)r->soundBytesPerSecond;
  plan->lead = (uint32_t)r->soundLead;
  return plan->blockAlign != 0;
}

uint32_t OutputAviSoundAmount(OGFileRecord* r, int32_t sampleRate, int32_t bits, int32_t channels) {
  OutputSoundPlan plan;
  if (!r->soundStream) {
    bool made = false;
    if (OutputPlanSound(sampleRate, bits, channels, r->frameCount, r->rateNumerator,
                        r->rateDenominator, &plan) && r->aviFile) {
      AVISTREAMINFOA info;
      memset(&info, 0, sizeof info);
      info.fccType = streamtypeAUDIO;
      info.dwScale = plan.blockAlign;
      info.dwRate = plan.bytesPerSecond;
      info.dwInitialFrames = plan.initialFrames;
      info.dwSampleSize = plan.blockAlign;
      info.dwQuality = (DWORD)-1;
      WAVEFORMATEX* wf = (WAVEFORMATEX*)r->soundFormat;
      memset(r->soundFormat, 0, sizeof r->soundFormat);
      wf->wFormatTag = WAVE_FORMAT_PCM;
      wf->nChannels = (WORD)channels;
      wf->nSamplesPerSec = (DWORD)sampleRate;
      wf->nAvgBytesPerSec = plan.bytesPerSecond;
      wf->nBlockAlign = (WORD)plan.blockAlign;
      wf->wBitsPerSample = (WORD)bits;
      wf->cbSize = 0;
      PAVIFILE file = (PAVIFILE)r->aviFile;
      PAVISTREAM stream = nullptr;
      HRESULT hr = E_FAIL, set = E_FAIL;
      bool returned = QelGuard([&] {
        hr = AVIFileCreateStreamA(file, &stream, &info);
        if (hr == 0 && stream) set = AVIStreamSetFormat(stream, 0, wf, 18);
      });
      if (returned && hr == 0 && stream) {
        r->soundStream = stream;
        made = set == 0;
      }
    }
    if (!made) {
      if (r->soundStream) {
        PAVISTREAM s = (PAVISTREAM)r->soundStream;
        QelGuard([&] { AVIStreamRelease(s); });
        r->soundStream = nullptr;
      }
      // Every later call tries again; the text is said once.
      if (!r->soundErrorReported) OutputReport(r, kSoundError, 2);
      r->soundErrorReported = 1;
      return 0;
    }
    r->soundBlockAlign = (int32_t)plan.blockAlign;
    r->soundBytesPerSecond = (int32_t)plan.bytesPerSecond;
    r->soundLead = (int32_t)plan.lead;
    r->soundTotal = r->soundLeft = plan.total;
  }
  if (!PlanOf(r, &plan)) return 0;
  return OutputSoundDue(plan, r->soundCalls, r->rateNumerator, r->rateDenominator,
                        r->soundSubmitted, r->soundLeft);
}

void OutputAviPutSound(OGFileRecord* r, const uint8_t* data, uint32_t bytes) {
  if (!r->soundStream || !r->soundBlockAlign) return;
  r->soundCalls++;
  uint32_t samples = bytes / (uint32_t)r->soundBlockAlign;
  bytes = samples * (uint32_t)r->soundBlockAlign;  // whole blocks only
  if (!samples) return;
  PAVISTREAM s = (PAVISTREAM)r->soundStream;
  LONG position = (LONG)r->soundPosition;
  HRESULT hr = E_FAIL;
  LONG written = 0;
  if (!QelGuard([&] {
        hr = AVIStreamWrite(s, position, (LONG)samples, (void*)data, (LONG)bytes, 0, nullptr, &written);
        // A library that counts its sound in blocks takes only appends after the first write.
        if (hr != 0) hr = AVIStreamWrite(s, -1, (LONG)samples, (void*)data, (LONG)bytes, 0, nullptr, &written);
      })) {
    if (gWarnSound.exchange(false)) OutputReport(r, kCrashSound, 4);
    OutputReport(r, "Error writing frame...", 0);
    r->error = 1;
    return;
  }
  if (hr != 0) {
    OutputFail(r);
    return;
  }
  // Only what was written counts: a hole in the sound would make every later write fail.
  r->soundPosition += samples;
  r->soundSubmitted += bytes;
  r->soundLeft = r->soundLeft > bytes ? r->soundLeft - bytes : 0;
  r->written += bytes;
}

uint64_t OutputAviClose(OGFileRecord* r) {
  ReleaseAll(r);
  qelfree(r->dibHeader);
  r->dibHeader = nullptr;
  return qelfilesize(r->name);
}
