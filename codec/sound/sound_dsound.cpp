// The DirectSound back end, loaded at run time. Every wait on the device is bounded: a device
// that stalls or vanishes must not hang the sound thread, and with it the decoder and the close.
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
#include <string.h>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/movie_timer.h"
#include "codec/sound/sound_backends.h"
#include "codec/sound/sound_math.h"

namespace {

typedef HRESULT(WINAPI* CreateFn)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

// After a gap this long a 600 ms looping buffer may be nearly played out or already lapped, and a
// cursor position alone can't tell one lap from none.
const uint32_t kStarvationMs = 540;
const uint32_t kStartWaitMs = 250;    // for the play cursor to move after Play
const uint32_t kStopWaitMs = 200;     // for the buffer to report it stopped
const int kRestoreAttempts = 10;      // of a lost buffer, 10 ms apart

// Device state shared by the channels of the process. The object exists while references is above
// 0; the library, its entry and the window, once found, stay for later opens.
struct Process {
  bool loaded = false;
  HMODULE library = nullptr;
  CreateFn create = nullptr;
  IDirectSound* object = nullptr;
  uint32_t references = 0;
  bool priority = false, primarySet = false, emulated = false;
  IDirectSoundBuffer* primary = nullptr;
  HWND window = nullptr;
  bool windowFound = false;
};
Process g_ds;

// One channel's state, laid over the channel's device bytes. Before playback room counts down from
// initialRoom as sound is written; during playback Ready measures it anew from the play cursor.
struct DsPart {
  IDirectSoundBuffer* buffer;
  uint32_t bufferBytes, chunkBytes;
  uint32_t volume, pan;
  bool playing, paused;
  uint32_t writePosition;
  uint32_t room, initialRoom, previousRoom;
  uint32_t lastWriteCursor, lastPlayCursor;
  uint32_t mark90;
  uint32_t lastCheck;
  // Lock's regions are kept because Unlock must hand the device the same pointers.
  void *region1, *region2;
  DWORD bytes1, bytes2;
};
static_assert(sizeof(DsPart) <= kSoundDeviceBytes, "the DirectSound part fits the channel");

DsPart& Part(SoundChannel* c) { return *(DsPart*)c->device; }

struct WindowSearch {
  DWORD process;
  HINSTANCE module;
  HWND last, first;
};

BOOL CALLBACK EachWindow(HWND h, LPARAM p) {
  WindowSearch* s = (WindowSearch*)p;
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != s->process) return TRUE;
  if (!s->first) s->first = h;
  if ((HINSTANCE)GetWindowLongPtrA(h, GWLP_HINSTANCE) == s->module &&
      !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
    s->last = h;
  return TRUE;
}

// The last top-level window (in Z-order) of this process made by this module, else the first of
// this process, else the active window; looked for once.
HWND CooperativeWindow() {
  if (g_ds.windowFound) return g_ds.window;
  WindowSearch s = {GetCurrentProcessId(), GetModuleHandleA(nullptr), nullptr, nullptr};
  EnumWindows(EachWindow, (LPARAM)&s);
  g_ds.window = s.last ? s.last : s.first ? s.first : GetActiveWindow();
  g_ds.windowFound = true;
  return g_ds.window;
}

// The first reference creates the object and later ones share it. A failed creation takes its
// count back, so the next call tries again.
bool AddReference() {
  if (g_ds.references++ > 0) return true;
  if (!g_ds.create || FAILED(g_ds.create(nullptr, &g_ds.object, nullptr)) || !g_ds.object) {
    g_ds.references--;
    g_ds.object = nullptr;
    return false;
  }
  // Setting the primary buffer's format needs the priority level, so OpenDirectSoundChannel looks
  // at this result before it tries.
  g_ds.priority = SUCCEEDED(g_ds.object->SetCooperativeLevel(CooperativeWindow(), DSSCL_PRIORITY));
  DSCAPS caps = {};
  caps.dwSize = sizeof caps;
  g_ds.emulated = SUCCEEDED(g_ds.object->GetCaps(&caps)) && (caps.dwFlags & DSCAPS_EMULDRIVER);
  return true;
}

// The last reference releases the primary buffer before the object that made it, and clears
// primarySet so that the next object gets its primary buffer set up again.
void DropReference() {
  if (g_ds.references == 0 || --g_ds.references > 0) return;
  if (g_ds.primary) g_ds.primary->Release();
  g_ds.primary = nullptr;
  g_ds.primarySet = false;
  g_ds.object->Release();
  g_ds.object = nullptr;
}

// Repeats a buffer call that failed because the buffer was lost, restoring it in between.
template <typename F>
HRESULT WithRestore(IDirectSoundBuffer* b, F call) {
  // Restore's result isn't looked at: the repeated call shows whether it worked. Other errors
  // return at once, and a lost buffer costs about 100 ms of sleep.
  HRESULT r = call();
  for (int i = 0; r == DSERR_BUFFERLOST && i < kRestoreAttempts; i++) {
    Sleep(10);
    b->Restore();
    r = call();
  }
  return r;
}

void FillSilence(SoundChannel* c, uint32_t at, uint32_t bytes) {
  DsPart& d = Part(c);
  void *p1, *p2;
  DWORD n1, n2;
  if (FAILED(WithRestore(d.buffer, [&] { return d.buffer->Lock(at, bytes, &p1, &n1, &p2, &n2, 0); })))
    return;
  // 8-bit PCM is unsigned, so its silence is the midpoint 0x80; 16-bit PCM is signed and rests at
  // 0. A range that passes the buffer's end comes back as two pieces, hence both fills.
  int silence = c->bits == 8 ? 0x80 : 0;
  if (p1) memset(p1, silence, n1);
  if (p2) memset(p2, silence, n2);
  d.buffer->Unlock(p1, n1, p2, n2);
}

void Apply(SoundChannel* c) {
  DsPart& d = Part(c);
  d.buffer->SetFrequency(c->rate);
  d.buffer->SetPan(DirectSoundPan(d.pan));
  d.buffer->SetVolume(DirectSoundVolume(d.volume));
}

// Starts or resumes the looping buffer and waits until the play cursor moves or 250 ms have
// passed. The cursors and time saved at the end are the base of Ready's next comparison, so time
// spent prefilling or paused doesn't count as starvation.
void StartPlaying(SoundChannel* c) {
  DsPart& d = Part(c);
  d.playing = true;
  d.paused = false;
  WithRestore(d.buffer, [&] { return d.buffer->Play(0, 0, DSBPLAY_LOOPING); });
  DWORD play = 0, write = 0;
  d.buffer->GetCurrentPosition(&play, &write);
  DWORD first = play;
  uint32_t start = RuntimeNow(), lastMove = start;
  // Until the play cursor moves: a cursor that has moved is playing, wherever it lies.
  while (play == first && RuntimeNow() - start < kStartWaitMs) {
    Sleep(1);
    d.buffer->GetCurrentPosition(&play, &write);
    // A cursor still for over 50 ms gets another Play, and lastMove begins a new 50 ms.
    if (play == first && RuntimeNow() - lastMove > 50) {
      d.buffer->Play(0, 0, DSBPLAY_LOOPING);
      lastMove = RuntimeNow();
    }
  }
  d.lastPlayCursor = play;
  d.lastWriteCursor = write;
  d.lastCheck = RuntimeNow();
}

// Recovers when the feed fell behind: lays half a buffer of silence from the device's write cursor
// and puts the next write after it. In a 53248-byte buffer with the write cursor at 40000,
// writePosition becomes (40000 + 26624) % 53248 = 13376.
void UnderRun(SoundChannel* c, uint32_t writeCursor, uint32_t playCursor) {
  DsPart& d = Part(c);
  c->underRun.store(true);
  FillSilence(c, writeCursor, d.bufferBytes / 2);
  d.writePosition = (writeCursor + d.bufferBytes / 2) % d.bufferBytes;
  d.room = DirectSoundRoom(playCursor, d.writePosition, d.bufferBytes);
}

// Tells the feed whether it may Lock, and sets room for it. Before playback the answer is yes
// without a measurement, as nothing consumes the buffer yet and room is what the prefill still
// lacks.
int Ready(SoundChannel* c) {
  DsPart& d = Part(c);
  if (d.paused || !c->on) return 0;
  if (!d.playing) return 1;
  DWORD play = 0, write = 0;
  if (FAILED(d.buffer->GetCurrentPosition(&play, &write))) return 0;
  uint32_t size = d.bufferBytes;
  uint32_t playMoved = (uint32_t)((play + size - d.lastPlayCursor) % size);
  uint32_t writeMoved = (uint32_t)((write + size - d.lastWriteCursor) % size);
  d.lastPlayCursor = play;
  d.lastWriteCursor = write;
  uint32_t differ = playMoved > writeMoved ? playMoved - writeMoved : writeMoved - playMoved;
  // The two cursors should advance together. When their moves differ by more than half the buffer
  // this check gives up, but the cursors just read remain the base for the next one.
  if (differ > size / 2) return 0;
  uint32_t now = RuntimeNow();
  uint32_t since = now - d.lastCheck;
  d.lastCheck = now;
  if (since >= kStarvationMs) {
    UnderRun(c, write, play);
  } else {
    uint32_t room = DirectSoundRoom(play, d.writePosition, size);
    // Room under one chunk is refused unless this check and the previous one both found some, so a
    // small remainder is put off by a check rather than until a full chunk is free.
    if (room < d.chunkBytes && !(room != 0 && d.previousRoom != 0)) {
      d.previousRoom = room;
      d.room = room;
      return 0;
    }
    d.room = room;
    // Room this large means that little unplayed sound is left or that the play cursor has passed
    // writePosition. For 53248 bytes the mark is 47923.
    if (room >= d.mark90) UnderRun(c, write, play);
  }
  d.previousRoom = d.room;
  return 1;
}

// Locks the whole room but offers its first piece alone. With 6000 bytes of room at 50000 in a
// 53248-byte buffer the caller gets 3248; once they are written, Unlock wraps writePosition to 0,
// where the next Lock goes on.
int Lock(SoundChannel* c, uint8_t** region, uint32_t* bytes) {
  DsPart& d = Part(c);
  d.region1 = d.region2 = nullptr;
  d.bytes1 = d.bytes2 = 0;
  if (d.room == 0) return 0;
  HRESULT r = WithRestore(d.buffer, [&] {
    return d.buffer->Lock(d.writePosition, d.room, &d.region1, &d.bytes1, &d.region2, &d.bytes2, 0);
  });
  if (FAILED(r)) return 0;
  if (!d.region1 || !d.bytes1) {
    d.buffer->Unlock(d.region1, d.bytes1, d.region2, d.bytes2);
    return 0;
  }
  *region = (uint8_t*)d.region1;
  *bytes = d.bytes1;
  return 1;
}

// Position and room move by the n bytes written, not by the size locked. Playback starts when the
// prefill has used up room.
int Unlock(SoundChannel* c, uint32_t n) {
  DsPart& d = Part(c);
  d.writePosition = (d.writePosition + n) % d.bufferBytes;
  d.room = n < d.room ? d.room - n : 0;
  d.buffer->Unlock(d.region1, d.bytes1, d.region2, d.bytes2);
  if (!d.playing && d.room == 0 && !d.paused) StartPlaying(c);
  return 1;
}

void Volume(SoundChannel* c, uint32_t v) {
  Part(c).volume = v > 0x7FFF ? 0x7FFF : v;
  Apply(c);
}

void Pan(SoundChannel* c, uint32_t p) {
  Part(c).pan = p > 0x10000 ? 0x10000 : p;
  Apply(c);
}

// The playing flag stays true through a pause, so resuming knows to restart the buffer. Room at 0
// covers a prefill completed while paused, when Unlock holds back the start.
int Pause(SoundChannel* c, int paused) {
  DsPart& d = Part(c);
  if (paused) {
    if (d.playing) d.buffer->Stop();
    d.paused = true;
  } else {
    bool was = d.paused;
    d.paused = false;
    if (was && (d.playing || d.room == 0)) StartPlaying(c);
  }
  return d.paused;
}

// Off keeps the device buffer but rewinds it and overwrites it with silence, which matches the
// writePosition of 0 that on begins with.
int OnOff(SoundChannel* c, int on) {
  DsPart& d = Part(c);
  if (on && !c->on) {
    d.playing = false;
    d.writePosition = 0;
    d.room = d.initialRoom;
    c->on = true;
  } else if (!on && c->on) {
    d.buffer->Stop();
    uint32_t start = RuntimeNow();
    DWORD status = 0;
    while (SUCCEEDED(d.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) &&
           RuntimeNow() - start < kStopWaitMs)
      Sleep(1);
    d.buffer->SetCurrentPosition(0);
    FillSilence(c, 0, d.bufferBytes);
    d.playing = false;
    c->on = false;
  }
  return c->on ? 1 : 0;
}

void Close(SoundChannel* c) {
  DsPart& d = Part(c);
  if (d.buffer) {
    d.buffer->Stop();
    d.buffer->Release();
    d.buffer = nullptr;
  }
  d.paused = true;
  c->on = false;
  DropReference();
}

const SoundChannelOps kDsOps = {Ready, Lock, Unlock, Volume, Pan, Pause, OnOff, Close};

WAVEFORMATEX Format(uint32_t rate, uint32_t bits, uint32_t channels) {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = (WORD)channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = (WORD)bits;
  f.nBlockAlign = (WORD)(bits / 8 * channels);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

}  // namespace

SoundChannelOpen DirectSoundSystem(uint32_t) {
  if (!g_ds.loaded) {
    // Set before the attempt, so a missing library isn't looked for again.
    g_ds.loaded = true;
    // Keeps Windows from showing an error box when the library can't be loaded; the previous mode
    // comes back right after.
    UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    g_ds.library = LoadLibraryA("DSOUND.DLL");
    SetErrorMode(mode);
    if (g_ds.library) g_ds.create = (CreateFn)(void*)GetProcAddress(g_ds.library, "DirectSoundCreate");
  }
  if (!g_ds.create) return nullptr;
  // The object must be creatable: made and released again when nothing else holds it.
  if (!AddReference()) return nullptr;
  DropReference();
  return OpenDirectSoundChannel;
}

int OpenDirectSoundChannel(SoundChannel* c, uint32_t rate, uint32_t bits, uint32_t channels,
                           uint32_t, const MovieHandle* movie) {
  ClearSoundChannel(c);
  if (!AddReference()) return 0;
  c->rate = rate;
  c->bits = bits;
  c->channels = channels;
  DsPart& d = Part(c);
  uint32_t b = SoundChannelByteRate(c);
  d.bufferBytes = DirectSoundBufferBytes(b);
  d.chunkBytes = DirectSoundChunkBytes(b);
  d.mark90 = (uint32_t)((uint64_t)d.bufferBytes * 90 / 100);
  c->latency = 0;
  uint64_t whole = movie->playNumerator && movie->playDenominator
                       ? WholeSoundBytes(b, movie->playNumerator, movie->playDenominator, movie->frames)
                       : d.chunkBytes;
  // A sound shorter than the buffer must start once it is wholly written, so the prefill is capped
  // at its length. With no playing rate, one chunk is enough to start.
  d.initialRoom = (uint32_t)(whole < d.bufferBytes ? whole : d.bufferBytes);
  WAVEFORMATEX f = Format(rate, bits, channels);
  if (g_ds.priority && !g_ds.primarySet) {
    DSBUFFERDESC p = {};
    p.dwSize = sizeof p;
    p.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (SUCCEEDED(g_ds.object->CreateSoundBuffer(&p, &g_ds.primary, nullptr)) && g_ds.primary) {
      g_ds.primary->SetFormat(&f);
      g_ds.primary->Play(0, 0, DSBPLAY_LOOPING);
    }
    // Set even on failure, so the setup is tried once per object. Later channels don't change the
    // primary format.
    g_ds.primarySet = true;
  }
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = 0x180E0;  // frequency, pan and volume control, global focus, exact position
  desc.dwBufferBytes = d.bufferBytes;
  desc.lpwfxFormat = &f;
  if (FAILED(g_ds.object->CreateSoundBuffer(&desc, &d.buffer, nullptr)) || !d.buffer) {
    d.buffer = nullptr;
    DropReference();
    return 0;
  }
  c->ops = &kDsOps;
  c->lowWater = bits == 8 ? 2 * d.chunkBytes : d.chunkBytes;
  // Full volume and centre: DirectSoundPan(0x7FFF) is -1 * 10000 / 32768, which truncates to 0.
  d.volume = d.pan = 0x7FFF;
  Apply(c);
  // A new buffer's contents are undefined, and after a short sound the looping cursor runs on into
  // the part not yet written.
  FillSilence(c, 0, d.bufferBytes);
  d.writePosition = 0;
  d.playing = d.paused = false;
  d.room = d.initialRoom;
  c->on = true;
  return 1;
}
