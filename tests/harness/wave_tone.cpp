// Plays a tone through waveOut: the proof that the sound capture of the Wine harness works.
//   wave_tone FREQUENCY_HZ RATE MILLISECONDS
#include <windows.h>
#include <mmsystem.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

int main(int argc, char** argv) {
  int freq = argc > 1 ? atoi(argv[1]) : 1000;
  int rate = argc > 2 ? atoi(argv[2]) : 22050;
  int ms = argc > 3 ? atoi(argv[3]) : 1000;
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = (DWORD)rate;
  f.wBitsPerSample = 16;
  // A mono 16-bit sample takes 2 bytes, so the block is 2 and the byte rate twice the sample rate:
  // 22050 Hz gives 44100.
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = (DWORD)rate * 2;
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT out;
  MMRESULT r = waveOutOpen(&out, WAVE_MAPPER, &f, (DWORD_PTR)done, 0, CALLBACK_EVENT);
  if (r != MMSYSERR_NOERROR) {
    fprintf(stderr, "waveOutOpen failed: %u\n", r);
    return 2;
  }
  // 500 ms at 22050 Hz gives 11025 samples. The vector must outlive playback, since the header
  // below only points into it.
  std::vector<short> pcm((size_t)rate * ms / 1000);
  for (size_t i = 0; i < pcm.size(); i++) {
    pcm[i] = (short)(12000.0 * sin(2.0 * 3.14159265358979 * freq * (double)i / rate));
  }
  WAVEHDR h = {};
  h.lpData = (LPSTR)pcm.data();
  h.dwBufferLength = (DWORD)(pcm.size() * 2);
  waveOutPrepareHeader(out, &h, sizeof h);
  waveOutWrite(out, &h, sizeof h);
  DWORD start = GetTickCount();
  // Opening the device signals the event too, so a wake-up alone proves nothing and WHDR_DONE
  // decides. The unsigned tick difference stays right when the counter wraps.
  while (!(h.dwFlags & WHDR_DONE) && GetTickCount() - start < 10000u + (DWORD)ms) {
    WaitForSingleObject(done, 100);  // bounded: a device that never finishes must not hang us
  }
  bool finished = (h.dwFlags & WHDR_DONE) != 0;
  // Reset makes the driver give the buffer back; a buffer still queued can't be unprepared.
  if (!finished) waveOutReset(out);
  waveOutUnprepareHeader(out, &h, sizeof h);
  waveOutClose(out);
  CloseHandle(done);
  printf("played %u samples%s\n", (unsigned)pcm.size(), finished ? "" : " (device never finished)");
  return finished ? 0 : 1;
}
