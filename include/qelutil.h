/* qelutil: the shared library of the suite's command-line tools.
 *
 * Every function is exported by its plain name (no decoration) and uses the __stdcall calling
 * convention on 32-bit Windows. Booleans are returned as 0 or 1. Strings are zero-terminated
 * 8-bit text, worked on in place. This header is C and C++.
 */
#ifndef QELUTIL_H
#define QELUTIL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QELAPI __stdcall
#else
#define QELAPI
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Command-line switches and text ------------------------------------------------------------
 * A switch is '/', a key and a value directly behind it; each switch found is cut out of the text.
 * Output buffers are the caller's: out of GetSwitchStr and of the word functions must hold
 * strlen(text) + 1 bytes; U32toa needs 12 bytes, CommaNum 27, GetElapsedTime 48. */
int QELAPI GetSwitch(char* text, int key);
int32_t QELAPI GetSwitchNum(char* text, int key, int32_t def);
int QELAPI GetSwitchStr(char* text, int key, char* out, const char* def);
void QELAPI GetSwitchFractional(char* text, int key, int32_t* num, int32_t* den, int32_t defNum,
                                int32_t defDen);
void QELAPI RemoveMinusSwitches(char* text);

char* QELAPI atofr(const char* text, int32_t* num, int32_t* den);
void QELAPI GCDNums(int32_t* num, int32_t* den);
int32_t QELAPI MakeFrameRate(int32_t code);
char* QELAPI U32toa(char* buffer, uint32_t value);
int32_t QELAPI atoU32(const char* text);
char* QELAPI CommaNum(char* buffer, uint32_t low, uint32_t high);
char* QELAPI GetElapsedTime(char* buffer, uint32_t milliseconds);

void QELAPI Trim(char* text);
void QELAPI TrimAscii(char* text);
void QELAPI TrimL(char* text);
void QELAPI RemoveQuotes(char* text);
void QELAPI GetAndRemoveFirst(char* out, char* text);
void QELAPI GetAndRemoveFirstQuoted(char* out, char* text);
char* QELAPI findchar(const char* text, int ch);

/* ---- Paths and file helpers (256-byte path buffers, Windows path forms) ---------------------- */
void QELAPI AddBackslash(char* path);
char* QELAPI HasExtension(char* path);
void QELAPI ExpandFileName(char* path);
int QELAPI GetDrive(char* path);
int QELAPI IsDirectory(char* path, int stay);
void QELAPI GetFilePieces(char* path, int drive, int folder, int name, int extension);
char* QELAPI GetTempName(char* out, const char* folder, const char* prefix, uint32_t number);
uint64_t QELAPI qelfilesize(const char* name);

/* ---- Aligned and grouped allocation ------------------------------------------------------------
 * Blocks are 32-byte aligned; sizes 0 and 0xFFFFFFFF give none. */
void* QELAPI qelmalloc(uint32_t size);
void QELAPI qelfree(void* block);
void QELAPI BatchAlloc(void** slot, uint32_t size);
void* QELAPI BatchAllocCommit(uint32_t recordSize);
uint32_t QELAPI BatchAllocPending(void);

/* ---- Buffered byte and bit file ------------------------------------------------------------- */
#define QELFILE_READ 250
#define QELFILE_READWRITE 251

typedef struct QelFileHandle {
  intptr_t handle;        /* the operating-system handle; -1 once closed */
  int32_t writeError;     /* set when any write transferred fewer bytes than asked; never cleared */
  char name[128];         /* the name given at open (cut to 127 characters) */
  uint8_t* buffer;        /* allocated on the first transfer */
  uint32_t capacity;      /* buffer size asked for; 0 = unbuffered */
  uint32_t valid;         /* reading: bytes held; writing: the buffer's limit */
  uint32_t cursor;        /* reading: next byte to take; writing: bytes waiting */
  uint64_t offset;        /* system position: reading, after the buffer; writing, where it goes */
  uint64_t size;          /* cached file size; all bits set = not learnt yet */
  uint32_t bitPos;        /* 0 to 7: bits used of the partial byte */
  uint32_t bitBuffer;     /* the partial byte */
  uint32_t mode;          /* 0 reading, 1 writing */
} QelFileHandle;

QelFileHandle* QELAPI QelFileOpen(int32_t bufferSize, const char* name, int32_t access);
QelFileHandle* QELAPI QelFileCreate(int32_t bufferSize, const char* name);
QelFileHandle* QELAPI QelFileCreateWithRead(int32_t bufferSize, const char* name);
void QELAPI QelFileClose(QelFileHandle* f);

uint32_t QELAPI QelFileGetNB(QelFileHandle* f, void* dst, uint32_t count);
uint32_t QELAPI QelFileGet(QelFileHandle* f, void* dst, uint32_t count);
uint32_t QELAPI QelFileGet8(QelFileHandle* f);
uint32_t QELAPI QelFileGet16(QelFileHandle* f);
uint32_t QELAPI QelFileGet32(QelFileHandle* f);
uint32_t QELAPI QelFilePutNB(QelFileHandle* f, const void* src, uint32_t count);
uint32_t QELAPI QelFilePut(QelFileHandle* f, const void* src, uint32_t count);
void QELAPI QelFilePut8(QelFileHandle* f, uint32_t value);
void QELAPI QelFilePut16(QelFileHandle* f, uint32_t value);
void QELAPI QelFilePut32(QelFileHandle* f, uint32_t value);
char* QELAPI QelFileGetLine(QelFileHandle* f, char* buffer, int32_t size);

uint32_t QELAPI QelFileGetBits(QelFileHandle* f, uint32_t n);
void QELAPI QelFilePutBits(QelFileHandle* f, uint32_t value, uint32_t n);
uint32_t QELAPI QelFileBitPos(QelFileHandle* f);
void QELAPI QelFileByteAlign(QelFileHandle* f);

uint64_t QELAPI QelFileGetPos(QelFileHandle* f);
uint64_t QELAPI QelFileSetPos(QelFileHandle* f, uint64_t position);
uint64_t QELAPI QelFileSize(QelFileHandle* f);
int QELAPI QelFileAtEnd(QelFileHandle* f);
int QELAPI QelFileIsInBuffer(QelFileHandle* f, uint64_t position);
void QELAPI QelFileAlign(QelFileHandle* f, uint32_t n);
void QELAPI QelFileFlush(QelFileHandle* f, int hard);
char* QELAPI QelFileGetName(QelFileHandle* f, char* out);
uint32_t QELAPI QelFileGetTime(QelFileHandle* f);
void QELAPI QelFileSetTime(QelFileHandle* f, uint32_t high);

int QELAPI QelFileErase(const char* name);
int QELAPI QelFileRename(const char* newName, const char* oldName);
void QELAPI LogString(const char* name, const char* text);

/* ---- Frame conversion --------------------------------------------------------------------------
 * YUV_init builds the conversion tables (call it once before the first conversion; 0xFFFFFFFF
 * builds only what every layout shares). The blits convert a rectangle (x, y, w, h) of 4:2:0
 * planes into 32-bit pixels at (dx, dy) of a buffer with the given pitch: luminance of stride
 * `stride` and `planeHeight` rows, then the V plane and the U plane, each (stride / 2) x
 * (planeHeight / 2). Flags: bits 28 to 30 scale mode, 0x10000 exchange red and blue, 0x20000
 * grey, 0x40000 integer arithmetic only. The buffer must hold the scaled rectangle. */
void QELAPI YUV_init(uint32_t type);
void QELAPI YUV_blit_32bpp(uint8_t* dst, uint32_t dx, uint32_t dy, int32_t pitch,
                           const uint8_t* luma, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                           uint32_t stride, uint32_t planeHeight, uint32_t flags);
void QELAPI YUV_blit_32abpp(uint8_t* dst, uint32_t dx, uint32_t dy, int32_t pitch,
                            const uint8_t* luma, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                            uint32_t stride, uint32_t planeHeight, const uint8_t* alpha,
                            uint32_t flags);

/* ---- Status window -----------------------------------------------------------------------------
 * One per process, on the thread that opens it. Window and module handles travel as void*
 * (HWND, HINSTANCE); the cancel routine is __stdcall. Flags are read from their low byte.
 * StatusClose reports "title - subtitle\r\n  status" to a still existing owner as WM_COPYDATA
 * (wParam = the status window, data code 0x1234, the terminator counted). */
typedef void(QELAPI* StatusCancelRoutine)(void);

void QELAPI StatusInit(void* module, void* owner, int noWait);
int QELAPI StatusOpen(const char* title, const char* subtitle, StatusCancelRoutine cancel);
void QELAPI StatusSet(const char* text);
int QELAPI StatusCheck(void);
int QELAPI StatusAsk(const char* question, int defaultNo);
int QELAPI StatusDoCancel(void);
int QELAPI StatusMessage(const char* text, int error);
int QELAPI StatusMessageTitle(const char* text, const char* caption, int error);
void* QELAPI StatusGetHWND(void);
int QELAPI StatusClose(int wait);
intptr_t QELAPI CopyData(void* window, uintptr_t wParam, uintptr_t code, uint32_t count,
                         const void* data);

/* ---- Dialog shell ------------------------------------------------------------------------------
 * The caller's module holds the dialog template "QelDialog" of window class "QelClass". The work
 * routine runs on a second thread; QelDialogInit handles the dialog on the calling thread and
 * returns the work result once the work has ended. All routines are __stdcall. A missing
 * command routine agrees to everything (as if it returned 0). */
typedef int32_t(QELAPI* QelDialogWork)(void* argument, void* dialog);
typedef int32_t(QELAPI* QelDialogCommand)(int32_t id, void* dialog);
typedef intptr_t(QELAPI* QelDialogFilter)(void* dialog, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam);
typedef void(QELAPI* QelDialogTimer)(void* dialog);

void QELAPI QelDialogSetFilter(QelDialogFilter filter);
int32_t QELAPI QelDialogInit(void* module, void* owner, void* argument, int32_t showCommand,
                             int32_t closeWhenDone, QelDialogWork work, QelDialogCommand command);
uintptr_t QELAPI QelDialogSetTimer(QelDialogTimer timer, uint32_t periodMs);
int QELAPI QelDialogAsk(const char* question, int32_t flags);
int QELAPI QelDialogMessage(const char* text, int32_t flags);

/* ---- Before writing an output -------------------------------------------------------------------
 * overwrite: 1 when the name may be written (absent, or the user agreed). CheckForDup: 1 when
 * the output is not the input (by full name, long name or file identity); else it says so and
 * returns 0. */
int QELAPI overwrite(const char* name, int useDialog);
int QELAPI CheckForDup(const char* inputName, const char* outputName);

/* ---- Still-image kit ---------------------------------------------------------------------------
 * QelVICInit makes the kit ready once per process (later calls are cheap) and returns 1; the
 * formats of the platform's imaging component are refused when it is missing. */
int32_t QELAPI QelVICInit(void);

/* ---- Clock ---------------------------------------------------------------------------------
 * Milliseconds from the first call of the process: the high-resolution counter, kept within
 * 200 ms of the multimedia clock, never going backwards. Safe from any thread. */
uint32_t QELAPI QelTimerRead(void);

/* ---- QuickTime movies and their sound ----------------------------------------------------------
 * Read by the suite's own movie library. Pictures: uncompressed 'raw ' (24 and 32 bits), '2vuy'
 * and 'yuv2' (4:2:2). Sound: integer PCM as 'twos', 'sowt', 'raw ' (8-bit), 'NONE', 'in24' and
 * 'lpcm', one or two channels, delivered as 16-bit little-endian signed or 8-bit unsigned
 * samples (wider samples keep their top 16 bits). A movie with another codec is not opened.
 * QTFileGet draws the next frame (from 0) into `pixels` (BGRA, `pitch` bytes a row) and returns
 * 0; QTFileGoto chooses the frame that the next get draws. QTSFileOpen opens the track-th sound
 * track (from 1; 0 means 1); QTSFileGet delivers up to `bytes` bytes (16 bytes of silence when
 * nothing is left) and QTSFileGoto moves to a time in ms, returning the position in samples.
 * QelQTShutdown ends the library's use (the next open starts it again). */
typedef struct QtMovieReader {
  int32_t width;
  int32_t height;
  int32_t pitch;
  int32_t depth;                 /* 32 */
  uint32_t frames;
  uint32_t rateNumerator;        /* frames a second: frames x time scale / duration, reduced */
  uint32_t rateDenominator;
  uint32_t frameValue;           /* the bytes of the sample the last get drew */
  const uint8_t* colourTable;    /* none: the depth is 32 */
  int32_t hasSound;
  int32_t hasAlpha;              /* the pictures are 32-bit with their alpha */
  void* movie;                   /* the rest is the reader's own */
  void* visualTrack;
  uint8_t* sampleBuffer;
  uint32_t sampleBufferSize;
  uint8_t* pixels;               /* height x pitch bytes */
  uint64_t duration;             /* in the movie's time scale */
  uint64_t currentTime;
  uint32_t nextFrame;
} QtMovieReader;

typedef struct QtSoundReader {
  uint32_t sampleRate;
  uint32_t bits;                 /* 8 or 16 */
  uint32_t channels;             /* 1 or 2 */
  uint64_t sourceBytes;          /* duration x bytesPerFrame */
  uint64_t videoRate;            /* first video track's sample count x movie time scale, or 0 */
  uint32_t duration;             /* in sample frames */
  uint32_t bytesPerFrame;
  void* movie;                   /* the rest is the reader's own */
  void* soundTrack;
  uint32_t position;             /* in sample frames */
  void* converter;
  uint8_t* buffer;               /* two seconds of sound */
  uint32_t bufferStart;
  uint32_t bufferLength;
  uint32_t samplesLeft;
} QtSoundReader;

QtMovieReader* QELAPI QTFileOpen(const char* name, int32_t rateNumerator, int32_t rateDenominator);
int32_t QELAPI QTFileGet(QtMovieReader* reader);
void QELAPI QTFileGoto(QtMovieReader* reader, uint32_t frame);
void QELAPI QTFileClose(QtMovieReader* reader);
QtSoundReader* QELAPI QTSFileOpen(const char* name, int32_t track);
uint32_t QELAPI QTSFileGet(QtSoundReader* reader, void* buffer, uint32_t bytes);
uint32_t QELAPI QTSFileGoto(QtSoundReader* reader, int32_t ms);
void QELAPI QTSFileClose(QtSoundReader* reader);
void QELAPI QelQTShutdown(void);
/* ---- Flic animations (FLI and FLC) ---------------------------------------------------------------
 * The reader decodes frame after frame into the caller's 8-bit buffer of pitch x roundedHeight
 * bytes (pitch = width rounded up to 4, rows pitch bytes apart) and keeps a 768-byte palette (red,
 * green, blue, 8 bits each). After the last frame it starts again from the first. The frame time
 * is negative: -(1/100000 s per frame). The writer makes FLC files of an even width; speed is
 * milliseconds per frame, or when negative -(1/100000 s per frame). QelOFlicClose returns the
 * file's size, 0 when any write failed or a frame was refused (past 65535 frames). */
typedef struct FlicReader {
  uint32_t fileSize;      /* as the header says */
  int32_t pitch;          /* width rounded up to a multiple of 4 */
  int32_t roundedHeight;  /* height rounded up to a multiple of 4 */
  int32_t frameCount;
  int32_t frameTime;      /* -(1/100000 s per frame) */
  int32_t width;
  int32_t height;
  QelFileHandle* file;
  int32_t framesDecoded;  /* since the first frame */
  uint32_t lastFrameSize; /* data bytes of the last frame read */
  uint32_t firstFrame;    /* file offset of the first frame chunk */
  uint8_t palette[768];
  uint8_t* scratch;       /* the reader's own: a frame's data */
  uint32_t scratchSize;
} FlicReader;

typedef struct FlicWriter FlicWriter;

FlicReader* QELAPI QelFlicOpen(const char* name);
int32_t QELAPI QelFlicGetNext(FlicReader* reader, uint8_t* buffer);
int32_t QELAPI QelFlicGoto(FlicReader* reader, int32_t frame, uint8_t* buffer);
uint8_t* QELAPI QelFlicGetPalette(FlicReader* reader);
char* QELAPI QelFlicGetName(FlicReader* reader, char* out);
void QELAPI QelFlicClose(FlicReader* reader);

FlicWriter* QELAPI QelOFlicCreate(const char* name, int32_t width, int32_t height, int32_t speed);
int32_t QELAPI QelOFlicPutNext(FlicWriter* writer, const uint8_t* pixels, const uint8_t* palette);
uint32_t QELAPI QelOFlicClose(FlicWriter* writer);

/* ---- RLA images ----------------------------------------------------------------------------------
 * 8-bit colour with an optional matte. The depth (Z), texture (U) and normal (N) buffers that the
 * program name's "(...)" list names become extra panes to the right of the colour: the picture is
 * outputWidth = (1 + panes) x imageWidth 32-bit pixels a row, rows from the top. RlaGetFrame
 * needs pitch >= outputWidth * 4. */
typedef struct RlaImage {
  int32_t outputWidth;
  int32_t height;
  int32_t hasMatte;
  QelFileHandle* file;
  uint32_t fileSize;
  uint32_t dataStart;     /* 740 + 4 x height */
  uint32_t dataLength;    /* fileSize - dataStart */
  int32_t imageWidth;
  uint32_t channelFlags;  /* bit n: letter n of "ZEOUNRCBIGTVWM" */
  uint32_t* rowTable;     /* offsets into the data, top row first */
} RlaImage;

RlaImage* QELAPI RlaOpen(const char* name);
void QELAPI RlaGetFrame(RlaImage* image, uint8_t* buffer, int32_t pitch);
void QELAPI RlaClose(RlaImage* image);
/* ---- Media layer: status callback and graphics-input switches ----------------------------------
 * A StatusCallback gets a text and a kind (0 progress, 1 first progress of a phase, 2 error,
 * 3 overwrite declined, 4 warning); a non-zero low byte of its result asks the operation to stop.
 * GFileCommandLine reads the graphics-input switches into the variables given (each may be
 * null, and then its switch stays in the text). paletteFile receives at most 255 characters and
 * must hold 256 bytes. */
#ifndef QEL_STATUS_CALLBACK_DEFINED
#define QEL_STATUS_CALLBACK_DEFINED
typedef int32_t(QELAPI* StatusCallback)(const char* text, int32_t kind);
#endif
void QELAPI GFileCommandLine(char* text, uint32_t* flags, int32_t* forcedNum, int32_t* forcedDen,
                             int32_t* adjustedNum, int32_t* adjustedDen, int32_t* denoise,
                             int32_t* smoothing, int32_t* contrast, int32_t* brightness,
                             float* gamma, int32_t* blackClamp, int32_t* widthRequest,
                             int32_t* heightRequest, int32_t* clipX, int32_t* clipY,
                             int32_t* outputWidth, int32_t* outputHeight, int32_t* firstFrame,
                             int32_t* lastFrame, int32_t* paletteInterval,
                             int32_t* firstPaletteIndex, int32_t* colourCount, int32_t* rotation,
                             int32_t* systemColours, int32_t* halftone, char* paletteFile);

/* ---- Sound input, Huffman coder and compressed-sound writer --------------------------------------
 * StatusCallback: a text and a kind (0 progress, 1 progress of a first step, 2 error); a non-zero
 * low byte of the result asks the running operation to stop. May be null. */

/* One opened sound input, 844 bytes in the 32-bit build; tools read the fields up to sourceBytes
 * in place. SFileGet delivers whole output sample frames of the asked format; 8-bit samples are
 * unsigned (128 is silence), 16-bit samples signed little-endian, stereo left then right. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(push, 4)
#endif
typedef struct SFileRecord {
  char name[128];
  char kindName[128];       /* "List", "Wave", "Kestrix", "AVI", "QuickTime"; empty for a movie track */
  uint32_t finished;
  uint32_t outputRate, outputBits, outputChannels, outputFrameBytes;
  uint32_t outputSamples;   /* made so far */
  uint32_t sourceRate, sourceBits, sourceChannels, sourceFrameBytes;
  uint32_t sourceSamples;   /* read so far */
  uint8_t* readBuffer;
  uint32_t readEnd, readPos;
  uint32_t readSize;        /* bytes fetched from the source at a time */
  uint32_t kestrTrackMask;  /* 0x2000 << track index */
  uint32_t sourceKind;      /* 1 WAV or raw, 2 Kestrix, 3 AVI, 4 list, 5 QuickTime, 6 movie track */
  int32_t nextLeft, nextRight;    /* the next source sample, kept for up-sampling */
  int32_t interpLeft, interpRight;  /* times 1024 */
  int32_t stepLeft, stepRight;      /* times 1024 */
  StatusCallback callback;
  uint64_t bytesLeft;       /* of the source, within the range */
  uint64_t sourceBytes;     /* source bytes within the range */
  /* ---- private ---- */
  QelFileHandle* file;
  uint64_t dataStart;
  intptr_t programFile;
  void* kestr;
  void* movie;
  void* trackReader;
  uint64_t discard;
  uint32_t discardReset;
  QelFileHandle* listFile;
  struct SFileRecord* listEntry;
  char sequenceTemplate[128];
  uint32_t sequenceCounter, sequenceEnd;
  void* aviStream;
  uint32_t aviStartSample, aviSample, aviResetSample;
  void* quickTime;
  uint32_t quickTimeResetMs;
  uint32_t lineRepeat;
  char repeatedLine[256];
  int32_t repeatFirst, repeatLast;
} SFileRecord;
#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(pop)
#endif

/* rate 0, bits other than 8 and 16, channels other than 1 and 2: the source's own. start and end:
 * 0 none, n > 0 milliseconds, -n frame n of the input's video. rawFormat: 0 for a WAV, else
 * rate x 8 + 2 (16-bit) + 1 (stereo) of headerless PCM after skip bytes. Null when nothing opens
 * (the reason goes to the callback). */
SFileRecord* QELAPI SFileOpen(const char* name, int32_t rate, int32_t bits, int32_t channels,
                              int32_t start, int32_t end, int32_t track, uint32_t rawFormat,
                              uint32_t skipLow, uint32_t skipHigh, StatusCallback callback);
/* The request rounded down to whole output sample frames, fewer at the end, 0 when finished. */
uint32_t QELAPI SFileGet(SFileRecord* r, void* buffer, uint32_t bytes);
void QELAPI SFileReset(SFileRecord* r);
void QELAPI SFileClose(SFileRecord* r);
/* Switches /R /C /B /S /E /T, then /Y raw format with /D rate and /K skip. Null outputs skip their
 * switch; a null rawFormat ends the reading. Returns the last number read. */
int32_t QELAPI SFileCommandLine(char* text, int32_t* rate, int32_t* bits, int32_t* channels,
                                int32_t* start, int32_t* end, int32_t* track, uint32_t* rawFormat,
                                uint32_t* skip);


/* Huffman coder of the older format's trees: 8-bit symbols (kind with a non-zero low byte) or
 * 16-bit symbols with two byte trees for the leaf values and three escapes for the last three
 * values. Use: HuffInitStats, HuffAddStat per symbol, HuffStartEncode (writes the tree), then
 * HuffEncode for the same symbols in the same order. Bits go least significant first. */
typedef struct HuffTree {
  uint32_t symbolsWritten;  /* +1 per 8-bit symbol, +2 per 16-bit symbol encoded */
  uint32_t bitsWritten;     /* code bits encoded */
  QelFileHandle* output;
  struct HuffTree* lowTree;   /* 16-bit trees: the low and high byte trees */
  struct HuffTree* highTree;
  uint16_t recent[3];
  uint32_t escapes[3];      /* counters while counting, escape symbols after HuffStartEncode */
  uint32_t* codes;          /* counts while counting, codes after HuffStartEncode */
  uint8_t* lengths;         /* code lengths in bits (255: no code) */
  uint32_t counted;
  uint32_t tooLong;         /* a code would exceed 30 bits; never cleared */
} HuffTree;

HuffTree* QELAPI HuffOpen(uint32_t kind);
void QELAPI HuffSetOutput(HuffTree* tree, QelFileHandle* file);
void QELAPI HuffInitStats(HuffTree* tree);
void QELAPI HuffInitLasts(HuffTree* tree);
void QELAPI HuffAddStat(HuffTree* tree, uint32_t symbol);
/* 12 for a tree without counts, 20 for one symbol, else 8 x internal nodes + 16; -1 when the tree
 * cannot be coded (its output so far must then be discarded). */
int32_t QELAPI HuffStartEncode(HuffTree* tree);
void QELAPI HuffEncode(HuffTree* tree, uint32_t symbol);
void QELAPI HuffClose(HuffTree* tree);


/* Compressed-sound writer: one Kestrix sound chunk per video frame from a sound input, as raw PCM,
 * Huffman-coded differences (lossless at levels with tens digit 0) or, at levels from 100 for
 * 16-bit sound of 16 kHz and more, through the transform audio coder (its DCT variant: the track
 * word's bit 26). The caller reads the last four fields after each CSFilePut. */
typedef struct CSFileRecord {
  SFileRecord* input;
  void* transformCoder;     /* the audio encoder, or null */
  uint32_t quality;         /* level mod 100 */
  uint32_t raw;             /* chunks hold raw PCM */
  uint32_t silence;         /* 0, or 0x80808080 for 8-bit sound */
  uint64_t leadInLeft, leadInLength;
  uint64_t passLeft, passLength;
  uint32_t mask, threshold;
  uint32_t loopInput, repeat;
  QelFileHandle* output;
  HuffTree* trees[4];
  uint32_t lastSoundBytes;
  uint32_t lastChunkBytes;
  uint64_t totalSoundBytes;
  uint64_t totalChunkBytes;
} CSFileRecord;

/* /L level (default 104) and the flag /P, then the switches of SFileCommandLine. */
int32_t QELAPI CSFileCommandline(char* text, int32_t* level, int32_t* p, int32_t* rate,
                                 int32_t* bits, int32_t* channels, int32_t* start, int32_t* end,
                                 int32_t* track, uint32_t* rawFormat, uint32_t* skip);
CSFileRecord* QELAPI CSFileOpen(const char* name, int32_t level, int32_t loopInput, int32_t repeat,
                                int32_t leadInMs, int32_t lengthMs, int32_t rate, int32_t bits,
                                int32_t channels, int32_t start, int32_t end, int32_t track,
                                uint32_t rawFormat, uint32_t skip, StatusCallback callback);
void QELAPI CSFileSetOutput(CSFileRecord* r, QelFileHandle* output);
void QELAPI CSFilePut(CSFileRecord* r, uint32_t bytes);
void QELAPI CSFileClose(CSFileRecord* r);

#ifdef __cplusplus
}
#endif

#endif /* QELUTIL_H */
