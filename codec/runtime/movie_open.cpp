// OpenMovie and CloseMovie: the header, tables and index read and checked, the effective flags,
// every buffer sized and allocated, the preload-or-ring choice, the sound tracks opened on the
// selected back end, the service threads joined, the movie positioned on frame 1.
#include <math.h>
#include <string.h>

#include "codec/audio/audio_decoder.h"
#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/movie_timer.h"
#include "include/qelutil.h"
#include "util/text.h"

namespace {

// Builds a playable movie handle from a path, a file handle or a memory image, and takes it apart
// again. OpenMovie checks the header, resolves flags and one-shot settings, allocates the handle
// with its tables, then the frames and the reading buffers, and reads frame 1 before sound
// channels and service threads join in. A failure on the way goes through Fail, which frees what
// exists so far and leaves a message. The settings, the message and the two service threads are
// shared by all movies. CloseMovie must take the movie off the threads before its memory is freed.
const uint32_t kUnsetRate = 0xFFFFFFFFu;

// Requests for the next open. Rate, buffer size and speed count only when OpenMovie gets the
// matching flag, and are set back to unset once taken. An open that fails before reaching one
// leaves it pending.
NextOpenSettings g_next = {kUnsetRate, 0, 1, {0}, -1, -1};
char g_error[96];
std::atomic<MovieCloseHook> g_closeHook{nullptr};
// Created when a movie first needs them and then shared. Null means no such thread runs, and the
// callers' own calls do the work.
ServiceThread* g_readingThread = nullptr;
ServiceThread* g_soundThread = nullptr;
bool g_useSoundThread = true;

const char kOutOfMemory[] = "Out of memory.";
const char kOpenFailed[] = "Error opening file.";

// The default list, one track with id 0. OpenTracks restores it after use, so a list serves one
// open.
void ResetTrackList() {
  g_next.trackCount = 1;
  g_next.trackIds[0] = 0;
}

// ---- Service nodes ---------------------------------------------------------------------------

uint32_t ReadingPriority(ServiceNode* n, uint32_t pass) {
  MovieHandle* m = (MovieHandle*)n->owner;
  // A reader that reached the end has nothing more to read, however empty its ring.
  if (m->reader.endReached.load()) return 0;
  uint32_t fill = MovieReaderFillPercent(&m->reader);
  // Below half full, the emptier ring gets the larger value: 10 % gives 0xFFFFFFF5, 40 % gives
  // 0xFFFFFFD7. This stands before the pass check, so a nearly empty ring keeps its claim even
  // when it was already served in this pass.
  if (fill < 50) return 0xFFFFFFFFu - fill;
  if (n->lastServedPass == pass) return 0;
  // Among comfortable rings the one served longest ago ranks highest: last served in pass 7 gives
  // 0x7FFFFFF9, in pass 9 gives 0x7FFFFFF7. Both stay below the values for rings under half full.
  return 0x80000000u - n->lastServedPass;
}

void ReadingService(ServiceNode* n, uint32_t pass) {
  MovieReaderStep(&((MovieHandle*)n->owner)->reader);
  n->lastServedPass = pass;
}

// Movies with sound are equal among themselves: 1 until served in this pass, then 0.
uint32_t SoundPriority(ServiceNode* n, uint32_t pass) { return n->lastServedPass == pass ? 0 : 1; }

void SoundService(ServiceNode* n, uint32_t pass) {
  n->lastServedPass = pass;
  FeedSoundChannels((MovieHandle*)n->owner);
}

// The reader's hooks receive the movie as their context. They look up g_readingThread at each
// call, so they can be installed whether or not a thread exists.
void HookLock(void* m) { ServiceNodeLock(&((MovieHandle*)m)->readingNode, g_readingThread); }
int HookTryLock(void* m) { return ServiceNodeTryLock(&((MovieHandle*)m)->readingNode, g_readingThread); }
void HookUnlock(void* m) { ServiceNodeUnlock(&((MovieHandle*)m)->readingNode, g_readingThread); }
void HookIdle(void*) { RuntimeYield(); }

// ---- Pieces --------------------------------------------------------------------------------

uint32_t ScaleMode(uint32_t callerFlags, uint32_t fileFlags) {
  // A caller's mode of 1 to 6 wins over the file's. Mode 0 leaves the choice to the file, and 7
  // asks for no scaling whatever the file says, returned as 0.
  uint32_t mode = (callerFlags & kOpenScaleMask) >> kOpenScaleShift;
  if (mode == 0) return (fileFlags & kFileScaleMask) >> kFileScaleShift;
  return mode == 7 ? 0 : mode;
}

// The tracks of the list, each id giving the first track that has it; ids without a track, and
// an id named twice, give none.
uint32_t SelectTracks(const MovieInfo& info, uint32_t* selected) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < g_next.trackCount && i < kMaxOpenTracks; i++) {
    for (uint32_t t = 0; t < info.header.trackCount; t++) {
      if (MovieTrackId(info, t) != g_next.trackIds[i]) continue;
      bool again = false;
      for (uint32_t j = 0; j < count; j++) again = again || selected[j] == t;
      if (!again) selected[count++] = t;
      // The search ends at the first track with the id even when that track is already selected.
      // With track ids 9, 5, 5 and the list 5, 9, 5 the result is tracks 1, 0; the repeated 5 does
      // not move on to track 2.
      break;
    }
  }
  return count;
}

// The device is closed while the ring and decoder still exist, then both are freed and the slot is
// cleared for reuse.
void FreeChannel(SoundChannel* c) {
  if (c->ops) c->ops->close(c);
  DestroyAudioDecoder(c->decoder);
  qelfree(c->ringStart);
  ClearSoundChannel(c);
}

// Opens the track's channel, ring and decoder; false (nothing left open) when any fails.
bool OpenTrack(MovieHandle* m, uint32_t t, SoundChannelOpen open, SoundChannel* c) {
  uint32_t format = MovieTrackFormat(m->info, t);
  if (!(format & (TrackFft | TrackDct))) return false;
  uint32_t fileRate = format & kTrackRateMask;
  double s = fileRate;
  // Sound is sped up or slowed down with the picture. A 22050 Hz track in a 15/1 movie played at
  // 30/1 opens the device at 22050 * 30 / 15 = 44100 Hz. Without a complete play rate the file's
  // rate stands. The decoder below still gets the unscaled rate.
  if (m->playNumerator && m->playDenominator)
    s = s * m->fileDenominator * m->playNumerator / ((double)m->fileNumerator * m->playDenominator);
  // A rate of 0 would divide the device arithmetic; past 16 MHz no device plays and the byte
  // rates would leave 32 bits.
  if (fileRate == 0 || !(s >= 0.5 && s < 16777216.0)) return false;
  // Rounds to the nearest whole rate; the lower bound of 0.5 checked above guarantees at least 1.
  uint32_t rate = (uint32_t)floor(s + 0.5);
  uint32_t bits = (format & Track16Bit) ? 16 : 8, channels = (format & TrackStereo) ? 2 : 1;
  if (!open(c, rate, bits, channels, m->flags, m)) return false;

  uint32_t largest = MovieTrackLargestDecoded(m->info, t);
  // Room for the track's largest decoded packet, rounded up to 256 bytes: 10000 becomes 10240. A
  // size of 0, or one too large for the rounding, gives 0 and so fails the track.
  uint32_t ringSize = largest <= 0x7FFFFF00u ? (largest + 255) & ~255u : 0;
  uint8_t* ring = ringSize ? (uint8_t*)qelmalloc(ringSize) : nullptr;
  AudioVariant variant = (format & TrackFft) ? kAudioRealFft : kAudioDct;
  AudioDecoder* decoder = ring ? CreateAudioDecoder(fileRate, channels, variant) : nullptr;
  // A missing ring also leaves the decoder null, so this one test covers both. The device is
  // already open by now and has to be closed here.
  if (!decoder) {
    qelfree(ring);
    c->ops->close(c);
    ClearSoundChannel(c);
    return false;
  }
  m->memoryBytes += ringSize;
  c->ringSize = ringSize;
  c->ringStart = c->writePointer = c->readPointer = ring;
  c->ringEnd = ring + ringSize;
  c->used = 0;
  c->eightBit = !(format & Track16Bit);
  c->decoder = decoder;
  c->track = t;
  c->movie = m;
  uint32_t latency = c->latency < 750 ? c->latency : 750;
  // Silence that brings device latency plus ring content to 750 ms, counted at two bytes a sample
  // whatever the track's depth. At 22050 Hz stereo with 250 ms latency it is 22050 * 2 * 2 * 500 /
  // 1000 = 44100 bytes. The cap on latency keeps the subtraction from wrapping, and the mask keeps
  // whole stereo pairs.
  uint64_t preRoll = ((uint64_t)rate * channels * 2 * (750 - latency) / 1000) & ~(uint64_t)3;
  c->preRollBytes = preRoll < ringSize ? (uint32_t)preRoll : ringSize;
  // The last frame at which AdvanceFrame still reacts to an under-run, 0.75 s before the end: 300
  // frames at 30/1 give 300 - 22 = 278. It is signed because a shorter movie gives a negative
  // value, which turns the recovery off.
  c->preRollEndFrame = (int32_t)((int64_t)m->frames - (int64_t)(3 * (uint64_t)m->fileNumerator /
                                                                 (4 * (uint64_t)m->fileDenominator)));
  // A device piece as large as the ring would hold every byte back until the movie's end.
  if (c->lowWater > ringSize / 2) c->lowWater = ringSize / 2;
  NoteSoundChannelOpened();
  return true;
}

void OpenTracks(MovieHandle* m, uint32_t requested) {
  uint32_t selected[kMaxOpenTracks];
  uint32_t count = SelectTracks(m->info, selected);
  ResetTrackList();
  SoundChannelOpen open = SelectedSoundChannelOpen();
  uint32_t opened = 0;
  // The slot index advances only on success, so a track that fails leaves its slot to the next one
  // and the channels stay contiguous. Without a sound back end no track opens, and the movie still
  // opens, silent.
  for (uint32_t i = 0; i < count && open && opened < requested; i++)
    if (OpenTrack(m, selected[i], open, &m->channels[opened])) opened++;
  m->channelCount.store(opened);
}

void JoinThreads(MovieHandle* m) {
  // The service functions cast the owner to the movie, so it is set before either node is added.
  m->soundNode.owner = m->readingNode.owner = m;
  if (m->channelCount.load() > 0) {
    m->soundOn = true;
    if (!g_soundThread && g_useSoundThread) g_soundThread = CreateServiceThread(20);
    // Without a thread the decoder's own calls feed the sound.
    if (g_soundThread && g_useSoundThread) {
      ResumeServiceThread(g_soundThread);
      // A thread that ends up with no node at all is ended again; one that serves other movies
      // stays.
      if (!AddServiceNode(SoundPriority, SoundService, &m->soundNode, g_soundThread) &&
          ServiceThreadNodeCount(g_soundThread) == 0) {
        EndServiceThread(g_soundThread);
        g_soundThread = nullptr;
      }
    }
  }
  if (!m->preloaded && !m->fromMemory && !(m->flags & OpenNoReadingThread)) {
    if (!g_readingThread) g_readingThread = CreateServiceThread(5);
    if (g_readingThread) {
      ResumeServiceThread(g_readingThread);
      // MovieIdleReadStep reads this flag to decide whether to yield when the reading lock is
      // taken.
      m->threadedReading =
          AddServiceNode(ReadingPriority, ReadingService, &m->readingNode, g_readingThread);
      // Without the node the movie reads in the caller's thread, as with OpenNoReadingThread.
      if (!m->threadedReading && ServiceThreadNodeCount(g_readingThread) == 0) {
        EndServiceThread(g_readingThread);
        g_readingThread = nullptr;
      }
    }
  }
  m->reader.hooks = {HookLock, HookTryLock, HookUnlock, HookIdle, m};
}

// Everything the handle owns, then the handle; the reader is closed.
void FreeMovie(MovieHandle* m, MovieReader* reader) {
  // Before the handle takes over the reader, OpenMovie passes its local one here; afterwards the
  // handle's own is closed below.
  if (reader) MovieReaderClose(reader);
  if (!m) return;
  uint32_t channels = m->channelCount.load();
  for (uint32_t i = 0; i < channels; i++) FreeChannel(&m->channels[i]);
  m->channelCount.store(0);
  MovieReaderClose(&m->reader);
  // A memory movie's frames lie in the caller's image, which is not freed here.
  if (!m->fromMemory) qelfree(m->preload);
  qelfree(m->ringBlock);
  // Normally the scratch is the tail of ringBlock and went with it; only the fallback allocation
  // is separate.
  if (m->scratchAlone) qelfree(m->scratch);
  qelfree(m->frameBlock);
  memset((void*)m, 0, sizeof *m);
  qelfree(m);
}

MovieHandle* Fail(MovieHandle* m, MovieReader* reader, const char* text) {
  FreeMovie(m, reader);
  SetMovieErrorText(text);
  return nullptr;
}

// Takes 64 bits so that callers' sums arrive unwrapped. Zero or a size near the 32-bit limit is
// refused like an exhausted heap.
uint8_t* AllocZeroed(uint64_t bytes) {
  if (bytes == 0 || bytes > 0xFFFFFF00u) return nullptr;
  uint8_t* p = (uint8_t*)qelmalloc((uint32_t)bytes);
  if (p) memset(p, 0, (size_t)bytes);
  return p;
}

bool AllocateFrames(MovieHandle* m) {
  const VideoGeometry& g = m->geometry;
  uint32_t sets = m->info.keyframesOnly ? 1 : 2;
  uint64_t frame = FrameSetBytes(g), alpha = (m->flags & OpenAlpha) ? AlphaPlaneBytes(g) : 0;
  uint64_t bytes = sets * (frame + alpha);
  m->frameBlock = AllocZeroed(bytes);
  if (!m->frameBlock) return false;
  m->memoryBytes += (uint32_t)bytes;
  for (uint32_t i = 0; i < sets; i++) {
    uint8_t* block = m->frameBlock + i * frame;
    // All frame sets come first, then all alpha planes: with two sets of F bytes and alpha planes
    // of A bytes the offsets are 0, F, 2F and 2F + A.
    uint8_t* a = alpha ? m->frameBlock + sets * frame + i * alpha : nullptr;
    FrameSetPlace(block, a, g, &m->set[i]);
  }
  // With keyframes only, both entries name the same planes, so DecodeFrame can go on alternating
  // between set 0 and set 1.
  if (sets == 1) m->set[1] = m->set[0];
  return true;
}

// The preload buffer or the read-ahead ring with the packet scratch; false when memory runs out.
bool SetUpReading(MovieHandle* m, uint32_t readBuffer, uint32_t speed) {
  uint32_t first = MovieIndexEntry(m->info, 0) & ~1u;
  // The index has an entry past the last frame, so last - first spans all frame data. The low bit
  // of an entry is not part of its offset and is masked off.
  uint32_t last = MovieIndexEntry(m->info, m->frames) & ~1u;
  uint32_t rounded = MovieReaderRoundRing(readBuffer);
  // A ring of at least nine tenths of the file gains little over holding it all: with sizeLess8 at
  // 1000000, a ring of 900000 bytes or more turns into a preload.
  if ((uint64_t)rounded >= (uint64_t)m->sizeLess8 * 9 / 10) m->flags |= OpenPreload;
  m->preloaded = (m->flags & OpenPreload) != 0;
  if (m->preloaded) {
    uint32_t bytes = last - first;
    m->preload = AllocZeroed((uint64_t)bytes + kPacketPadding);
    if (!m->preload) return false;
    m->memoryBytes += bytes + kPacketPadding;
    // A short read leaves frames that are not there: the movie stops before them.
    if (MovieReaderReadHeader(&m->reader, first, m->preload, bytes) != bytes) m->stopped = true;
    MovieReaderClose(&m->reader);
    m->framesStart = m->preload;
    return true;
  }
  uint64_t scratch = (uint64_t)m->info.largestPacket + kPacketPadding;
  m->ringBlock = AllocZeroed((uint64_t)rounded + scratch);
  if (m->ringBlock) {
    m->scratch = m->ringBlock + rounded;
    m->ringSize = rounded;
  } else {
    // Without memory for a ring the movie still opens: this buffer holds one packet, and the ring
    // size of 0 means nothing is read ahead.
    m->scratch = AllocZeroed(scratch);
    m->scratchAlone = true;
    if (!m->scratch) return false;
    m->ringSize = 0;
  }
  m->memoryBytes += (uint32_t)(m->ringSize + scratch);
  // The ring never reads past what the file holds, whatever the header says.
  uint64_t total = (uint64_t)m->sizeLess8 + 8;
  if (m->info.fileBytes < total) total = m->info.fileBytes;
  if (total > 0xFFFFFFFFu) total = 0xFFFFFFFFu;
  MovieReaderSetRing(&m->reader, m->ringBlock, m->ringSize, (uint32_t)total, speed);
  return true;
}

void SetSizes(MovieHandle* m, uint32_t scale) {
  const VideoGeometry& g = m->geometry;
  m->codedWidth = g.width;
  m->codedHeight = g.height;
  m->lumaWidth = g.lumaWidth;
  m->lumaHeight = g.lumaHeight;
  m->chromaWidth = g.chromaWidth;
  m->chromaHeight = g.chromaHeight;
  // Modes 1 and 2 double the height, 3 the width, 4 and 5 both, so 640x480 in mode 3 shows as
  // 1280x480. ComputeRects tests the same modes when it scales rectangles, and the two must agree.
  bool wide = scale == 3 || scale == 4 || scale == 5;
  bool tall = scale == 1 || scale == 2 || scale == 4 || scale == 5;
  m->displayWidth = g.width * (wide ? 2 : 1);
  m->displayHeight = g.height * (tall ? 2 : 1);
  m->blocksAcross = g.lumaWidth / 16;
  m->blockCount = m->blocksAcross * (g.lumaHeight / 16);
}

}  // namespace

NextOpenSettings* GetNextOpenSettings() { return &g_next; }

// Looked at only when a movie joins the threads, so it affects later opens and stops no running
// thread.
void RuntimeUseSoundThread(bool use) { g_useSoundThread = use; }

const char* MovieErrorText() { return g_error; }

void SetMovieErrorText(const char* text) { CopyBounded(g_error, sizeof g_error, text, strlen(text)); }

ServiceThread* RuntimeReadingThread() { return g_readingThread; }
ServiceThread* RuntimeSoundThread() { return g_soundThread; }

MovieHandle* OpenMovie(const void* name, uint32_t flags) {
  if (!(flags & OpenTrackList)) ResetTrackList();
  uint32_t openStart = RuntimeNow();
  g_error[0] = 0;
  bool fromMemory = (flags & OpenFromMemory) != 0;

  // The header, through a reader that moves into the handle once the handle exists.
  MovieReader reader;
  // The failure exits close this reader even when a memory image was used and nothing was opened;
  // it must be zeroed for that.
  memset((void*)&reader, 0, sizeof reader);
  uint8_t header[kMovieHeaderBytes];
  uint64_t fileBytes;
  const uint8_t* image = nullptr;
  MovieInfo info;
  MovieStatus status = MovieNotZivo;
  if (fromMemory) {
    image = (const uint8_t*)name;
    if (!image) return Fail(nullptr, nullptr, kOpenFailed);
    // The image is the caller's own (the player's built-in clip): its size is the header's.
    fileBytes = (uint64_t)MovieWord(image + 4) + 8;
    status = ParseMovieHeader(image, fileBytes, &info);
  } else {
    bool byHandle = (flags & OpenFileHandle) != 0;
    if (!OpenMovieReader(&reader, byHandle ? nullptr : (const char*)name,
                         byHandle ? (PlatFile)(intptr_t)name : PLAT_NO_FILE, byHandle))
      return Fail(nullptr, nullptr, kOpenFailed);
    uint64_t size = 0;
    // The size counts from the reader's base, since a movie may start inside a larger file. A
    // failed query gives 0.
    fileBytes = PlatFileSize(reader.file, &size) && size >= reader.base ? size - reader.base : 0;
    if (MovieReaderReadHeader(&reader, -1, header, sizeof header) == sizeof header)
      status = ParseMovieHeader(header, fileBytes, &info);
  }
  if (status != MovieOk) return Fail(nullptr, &reader, MovieStatusText(status));

  const MovieHeader& h = info.header;
  uint32_t scale = ScaleMode(flags, h.fileFlags);
  // The caller's scale bits are cleared here and replaced below by the resolved mode. Alpha
  // survives only when the file has it.
  uint32_t eff = (flags | (h.fileFlags & FileGrey)) & ~kOpenScaleMask;
  if (!(h.fileFlags & FileAlpha)) eff &= ~(uint32_t)OpenAlpha;
  eff |= scale << kOpenScaleShift | info.revisionFlags;

  uint32_t playNumerator = h.rateNumerator, playDenominator = h.rateDenominator;
  if ((flags & OpenRateOverride) && g_next.rateNumerator != kUnsetRate) {
    playNumerator = g_next.rateNumerator;
    playDenominator = g_next.rateDenominator;
    g_next.rateNumerator = kUnsetRate;
  }
  uint32_t wholeRate = MovieWholeFrameRate(info);
  // About one second of frames, but at least 2 entries: the first decode writes entry 1 of a ring.
  uint32_t ringLength = wholeRate < 2 ? 2 : wholeRate > (uint32_t)kMaxStatRing ? (uint32_t)kMaxStatRing : wholeRate;
  uint32_t requested = (flags & OpenTrackList) ? g_next.trackCount : 1;
  if (requested < 1) requested = 1;
  if (requested > kMaxOpenTracks) requested = kMaxOpenTracks;

  // The handle and its smaller tables in one block.
  VideoGeometry g = info.geometry;
  uint32_t blockCount = (g.lumaWidth / 16) * (g.lumaHeight / 16);
  uint8_t* dirty;
  uint8_t* rings[kStatRingCount];
  uint8_t* channels;
  uint8_t* bundles;
  uint8_t* tables = nullptr;
  BatchAlloc((void**)&dirty, blockCount + kDirtySpare);
  for (uint32_t i = 0; i < kStatRingCount; i++) BatchAlloc((void**)&rings[i], ringLength * 4);
  BatchAlloc((void**)&channels, requested * (uint32_t)sizeof(SoundChannel));
  BatchAlloc((void**)&bundles, BundleBuffersBytes(g.lumaWidth));
  if (!fromMemory) BatchAlloc((void**)&tables, info.tablesBytes);
  uint64_t handleBytes = (uint64_t)BatchAllocPending() + sizeof(MovieHandle);
  MovieHandle* m = (MovieHandle*)BatchAllocCommit(sizeof(MovieHandle));
  if (!m) return Fail(nullptr, &reader, kOutOfMemory);
  memset((void*)m, 0, sizeof *m);
  // From here the handle owns the reader, so later failures pass a null reader; passing the local
  // one would close the same file twice.
  if (!fromMemory) MovieReaderTransfer(&m->reader, &reader);
  m->memoryBytes = (uint32_t)handleBytes;
  m->info = info;
  m->geometry = g;
  m->frames = h.frames;
  m->indexCount = h.indexCount;
  m->largestFrame = h.largestFrame;
  m->sizeLess8 = h.sizeLess8;
  m->playNumerator = playNumerator;
  m->playDenominator = playDenominator;
  m->fileNumerator = h.rateNumerator;
  m->fileDenominator = h.rateDenominator;
  m->wholeRate = wholeRate;
  m->flags = eff;
  m->fileFlags = h.fileFlags;
  m->trackCount = h.trackCount;
  m->ringLength = ringLength;
  for (uint32_t i = 0; i < kStatRingCount; i++) {
    m->statRing[i] = (uint32_t*)rings[i];
    memset(rings[i], 0, ringLength * 4);
  }
  m->channels = (SoundChannel*)channels;
  memset(channels, 0, requested * sizeof(SoundChannel));
  m->bundleBlock = bundles;
  BundleBuffersPlace(bundles, g.lumaWidth, &m->bundles);
  m->dirtyBytes = dirty;
  memset(dirty, 0, blockCount + kDirtySpare);
  m->dirty = DirtyMapPlace(dirty, g);
  m->fromMemory = fromMemory;
  m->image = image;
  SetSizes(m, scale);
  // Rectangles asked for before the first conversion are then already scaled for this movie.
  m->lastCopyFlags = eff & kOpenScaleMask;

  // The tables and the index.
  if (fromMemory) {
    // The tables are parsed in place and framesStart points into the image too, so the caller must
    // keep it until CloseMovie.
    status = ParseMovieTables(&m->info, image + kMovieHeaderBytes);
  } else {
    m->tableCopy = tables;
    status = MovieReaderReadHeader(&m->reader, -1, tables, info.tablesBytes) == info.tablesBytes
                 ? ParseMovieTables(&m->info, tables)
                 : MovieNotZivo;
  }
  if (status != MovieOk) return Fail(m, nullptr, MovieStatusText(status));
  MoviePeakRate(m->info, wholeRate, &m->peakBytes, &m->peakFrame);
  if (!AllocateFrames(m)) return Fail(m, nullptr, kOutOfMemory);

  uint32_t readBuffer = m->peakBytes;
  if ((flags & OpenReadBufferSize) && g_next.readBufferSize != -1) {
    // A negative size other than "unset" would wrap the rounding: the peak serves instead.
    if (g_next.readBufferSize >= 0) readBuffer = (uint32_t)g_next.readBufferSize;
    g_next.readBufferSize = -1;
  }
  uint32_t speed = 0;
  if ((flags & OpenSimulatedSpeed) && g_next.simulatedSpeed != -1) {
    if (g_next.simulatedSpeed > 0) speed = (uint32_t)g_next.simulatedSpeed;
    g_next.simulatedSpeed = -1;
  }
  if (fromMemory) {
    m->framesStart = image + (MovieIndexEntry(m->info, 0) & ~1u);
  } else if (!SetUpReading(m, readBuffer, speed)) {
    return Fail(m, nullptr, kOutOfMemory);
  }

  m->dirtyBytes[m->blockCount] = 0;
  m->currentFrame.store(-1);
  // Two frame times in milliseconds: 133 at 15/1. A zero play rate gives 2000.
  m->twoFrameThreshold =
      playNumerator ? (uint32_t)(2000 * (uint64_t)playDenominator / playNumerator) : 2000;
  m->videoOn = true;
  DetectMmx(eff);
  // Frame 1 is read while there are no channels and no service threads, so nothing else uses the
  // reader yet. lastDecodedFrame is still 0, which makes DecodeFrame take the frame as new.
  GoToFrame(m, 1);
  m->openTime = RuntimeNow() - openStart;

  OpenTracks(m, requested);
  JoinThreads(m);
  if (!m->preloaded && !m->fromMemory && !(eff & OpenNoFill)) {
    while (MovieReaderStep(&m->reader) != 0) {
    }
  }
  return m;
}

void CloseMovie(MovieHandle* m) {
  if (!m) return;
  PauseMovie(m, 1);
  // Once this returns, no service thread may still touch the movie. In the result, bit 0 stands
  // for the reading thread and bit 1 for the sound thread, the reverse of the argument order.
  int ended = LeaveServiceThreads(g_soundThread, g_readingThread, &m->readingNode, &m->soundNode,
                                  kLeaveEndEmpty);
  if (ended & 1) g_readingThread = nullptr;
  if (ended & 2) g_soundThread = nullptr;
  // The hooks would lock through a thread that may just have ended, so they go before FreeMovie
  // closes the reader.
  m->reader.hooks = MovieReaderHooks();
  if (MovieCloseHook hook = g_closeHook.load()) hook();
  FreeMovie(m, nullptr);
}

void SetMovieCloseHook(MovieCloseHook hook) { g_closeHook.store(hook); }

// Later channels move down one place, so a caller looping over them must go from the last to the
// first, as SwitchSound does. Dropping index 1 of three moves channel 2 to slot 1.
void DropSoundTrack(MovieHandle* m, uint32_t index) {
  uint32_t count = m->channelCount.load();
  if (index >= count) return;
  FreeChannel(&m->channels[index]);
  // Back-end parts hold no pointers into themselves, so a channel may move.
  memmove((void*)&m->channels[index], (void*)&m->channels[index + 1],
          (count - index - 1) * sizeof(SoundChannel));
  // The last slot is a leftover copy whose ring and decoder belong to the moved channel, so it is
  // cleared without being freed.
  ClearSoundChannel(&m->channels[count - 1]);
  m->channelCount.store(count - 1);
}
