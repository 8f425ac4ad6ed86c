// The sound stream of an AVI file through the Windows video library: PCM of 8 or 16 bits and one
// or two channels, read in blocks of whole samples from the stream's start sample on. A file
// whose picture has no size and whose rate is not the sound's is taken for something else and
// left to the next kind. Only files in the AVI form ("RIFF" ... "AVI ") reach the library: it also
// opens WAV files, and a damaged one (a chunk size that runs past the end) can bring it down, while
// every WAV it could read as 8- or 16-bit PCM has been read as a WAV already.
#include <windows.h>
#include <vfw.h>
#include <string.h>

#include "media/avi/avi_library.h"
#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/sound/sfile_internal.h"
#include "platform/plat.h"

namespace {

// 100000 x scale / rate of the file's video stream; 0 without one.
uint32_t VideoPeriod(PAVIFILE file) {
  PAVISTREAM video = nullptr;
  if (AVIFileGetStream(file, &video, streamtypeVIDEO, 0) != 0 || !video) return 0;
  AVISTREAMINFOA info;
  uint32_t period = 0;
  if (AVIStreamInfoA(video, &info, sizeof info) == 0 && info.dwRate) {
    uint64_t p = 100000ull * info.dwScale / info.dwRate;
    period = p > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)p;
  }
  AVIStreamRelease(video);
  return period;
}

}  // namespace

namespace {

bool OpenAviStream(SFileRecord* r, const char* name, int32_t track) {
  SFileTestFault(kGuardAvi);
  AviLibraryStart();
  PAVIFILE file = nullptr;
  if (track < 0 || AVIFileOpenA(&file, name, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0 || !file)
    return false;
  PAVISTREAM stream = nullptr;
  if (AVIFileGetStream(file, &stream, streamtypeAUDIO, track) != 0 || !stream) {
    AVIFileRelease(file);
    return false;
  }
  bool ok = false;
  LONG start = AVIStreamStart(stream);
  LONG size = 0;
  WAVEFORMATEX wf;
  memset(&wf, 0, sizeof wf);
  if (AVIStreamReadFormat(stream, start, nullptr, &size) == 0 && size >= 16) {
    LONG take = size < (LONG)sizeof wf ? size : (LONG)sizeof wf;
    ok = AVIStreamReadFormat(stream, start, &wf, &take) == 0 && wf.wFormatTag == WAVE_FORMAT_PCM &&
         (wf.wBitsPerSample == 8 || wf.wBitsPerSample == 16) &&
         (wf.nChannels == 1 || wf.nChannels == 2) && wf.nSamplesPerSec != 0;
  }
  if (ok) {
    AVIFILEINFOA info;
    if (AVIFileInfoA(file, &info, sizeof info) == 0) {
      bool rateIsSound = info.dwRate == wf.nSamplesPerSec ||
                         (info.dwScale && info.dwRate / info.dwScale == wf.nSamplesPerSec);
      ok = info.dwWidth || info.dwHeight || rateIsSound;
    }
  }
  LONG length = ok ? AVIStreamLength(stream) : 0;
  if (!ok || length < 0) {
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    return false;
  }
  r->sourceKind = SFileAvi;
  strcpy(r->kindName, "AVI");
  r->sourceRate = wf.nSamplesPerSec;
  r->sourceBits = wf.wBitsPerSample;
  r->sourceChannels = wf.nChannels;
  r->sourceFrameBytes = r->sourceBits * r->sourceChannels / 8;
  r->readSize = 16384;
  r->sourceBytes = (uint64_t)length * r->sourceFrameBytes;
  r->aviStream = stream;
  r->aviStartSample = r->aviSample = r->aviResetSample = (uint32_t)(start < 0 ? 0 : start);
  SFileExtra* x = SFileExtraOf(r);
  x->framePeriod = VideoPeriod(file);
  x->aviFile = file;
  return true;
}

}  // namespace

// Every call into the library runs under the guard: a crash while probing leaves the file to the
// next kind (what the library had made by then is lost with it).
bool SFileOpenAvi(SFileRecord* r, const char* name, int32_t track) {
  if (!IsAviForm(name)) return false;
  bool ok = false;
  if (!QelGuard([&] { ok = OpenAviStream(r, name, track); })) {
    r->aviStream = nullptr;
    SFileExtraOf(r)->aviFile = nullptr;
    r->sourceKind = 0;
    r->kindName[0] = 0;
    return false;
  }
  return ok;
}

uint32_t SFileFetchAvi(SFileRecord* r, uint32_t room) {
  SFileExtra* x = SFileExtraOf(r);
  LONG samples = (LONG)(room / r->sourceFrameBytes);
  LONG gotBytes = 0, gotSamples = 0;
  HRESULT result = 0;
  if (samples > 0 && !QelGuard([&] {
        SFileTestFault(kGuardAvi);
        result = AVIStreamRead((PAVISTREAM)r->aviStream, (LONG)r->aviSample, samples,
                               r->readBuffer + r->readEnd, (LONG)room, &gotBytes, &gotSamples);
      })) {
    // The piece that crashed is passed over; reading goes on behind it.
    GuardReportReadCrash(kGuardAvi, r->callback);
    r->aviSample += (uint32_t)samples;
    r->bytesLeft -= (uint64_t)samples * r->sourceFrameBytes < r->bytesLeft
                        ? (uint64_t)samples * r->sourceFrameBytes
                        : r->bytesLeft;
    return 0;
  }
  if (samples <= 0 || result != 0 || gotSamples <= 0 || gotBytes <= 0) {
    x->sourceEnded = true;
    return 0;
  }
  r->aviSample += (uint32_t)gotSamples;
  return (uint32_t)gotBytes < room ? (uint32_t)gotBytes : room;
}

void SFileCloseAvi(SFileRecord* r) {
  SFileExtra* x = SFileExtraOf(r);
  if (r->aviStream) QelGuard([&] { AVIStreamRelease((PAVISTREAM)r->aviStream); });
  if (x->aviFile) QelGuard([&] { AVIFileRelease((PAVIFILE)x->aviFile); });
  r->aviStream = nullptr;
  x->aviFile = nullptr;
}
