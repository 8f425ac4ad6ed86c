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

/* ---- Media layer: the output writer (OGFile) ----------------------------------------------------
 * OGFileCreate picks the output from the name's extension and the frame depth: a flic (8-bit, no
 * extension or ".flc"), an AVI through the platform's video library (".avi"), or numbered stills
 * through the still-image kit (".bmp", ".jpg", ".png", ".tif" at 8 or 24 bits, ".pcx" and ".gif"
 * at 8 bits, ".tga" always written with 24). Frames: rows from the top, sourcePitch pixels apart,
 * 1 byte a pixel with a 768-byte red-green-blue palette, or 4 bytes (blue, green, red, unused).
 * Flags bit 0: the caller runs under the dialog shell; bit 1: never ask before overwriting. The
 * owner reads `written`, `error` and `description` in place, so the layout up to `opened` is
 * fixed; the fields after it belong to the writer. OGFileClose returns the output's size in
 * bytes, 0 when any write failed. Sound (AVI only): ask OGFilePutSoundAmount before the first
 * frame, then per frame the amount, OGFilePut and OGFilePutSound with that many bytes. */
typedef struct OGFileRecord {
  char name[256];             /*   0: output name, or the stills' name template */
  char firstStill[128];       /* 256: the first still written */
  char description[256];      /* 384: the output, or "first to last" of the stills */
  int32_t trueColour;         /* 640: 1 = 32-bit frames written with 24 bits */
  int32_t width;              /* 644 */
  int32_t height;             /* 648 */
  int32_t frameCount;         /* 652 */
  int32_t rateNumerator;      /* 656 */
  int32_t rateDenominator;    /* 660 */
  int32_t sourcePitch;        /* 664: pixels per row of the caller's frames */
  int32_t nextNumber;         /* 668: next still number / next AVI frame */
  int32_t kind;               /* 672: 0 flic; 1 BMP 2 JPEG 3 TGA 4 TIF 5 PCX 6 GIF 7 PNG; 128 AVI */
  int32_t depth;              /* 676: 8 or 24 bits written */
  uint64_t written;           /* 680: bytes written so far */
  int32_t error;              /* 688: a write failed (never cleared) */
  int32_t opened;             /* 692: the AVI file and stream exist */
  StatusCallback callback;    /* 696 */
  FlicWriter* flic;
  void* image;                /* the still kit's image descriptor (below) */
  int32_t rowStep;            /* negative: rows are stored bottom-up */
  uint8_t* lastRow;
  void* aviFile;
  void* videoStream;          /* the stream written to */
  void* uncompressedStream;   /* the stream the compressed one was made from */
  int32_t dibRowStep;
  uint8_t* dibLastRow;
  uint8_t* dibColours;
  void* dibHeader;            /* BITMAPINFOHEADER, colour table (8-bit), bits */
  void* soundStream;
  uint64_t soundTotal;
  uint64_t soundLeft;
  uint64_t soundSubmitted;
  int32_t soundCalls;
  int32_t soundLead;
  int64_t soundPosition;      /* samples written */
  uint8_t soundFormat[20];    /* WAVEFORMATEX (18 bytes) */
  int32_t jpegQuality;
  union {
    uint8_t bytes[44 + 2 * (sizeof(void*) - 4)];
    void* align;
  } imageDescriptor;          /* 44 bytes in the 32-bit build */
  /* the writer's own */
  int32_t flags;
  int32_t errorReported;
  int32_t soundErrorReported;
  int32_t videoFormatSet;
  int32_t soundBlockAlign;
  int32_t soundBytesPerSecond;
  uint8_t* frame;             /* flic: the frame at the flic's width */
  int32_t flicWidth;
  int32_t reserved;
} OGFileRecord;

OGFileRecord* QELAPI OGFileCreate(void* owner, const char* name, int32_t frameCount,
                                  int32_t rateNumerator, int32_t rateDenominator, int32_t width,
                                  int32_t height, int32_t sourcePitch, StatusCallback callback,
                                  uint32_t flags, uint32_t inputFlags);
void QELAPI OGFilePut(OGFileRecord* record, const void* pixels, const uint8_t* palette);
uint32_t QELAPI OGFilePutSoundAmount(OGFileRecord* record, int32_t sampleRate, int32_t bits,
                                     int32_t channels);
void QELAPI OGFilePutSound(OGFileRecord* record, const void* data, uint32_t bytes);
uint64_t QELAPI OGFileClose(OGFileRecord* record);
void QELAPI QelAVIInit(void);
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
/* ---- Graphics input ----------------------------------------------------------------------------
 * GFileOpen probes a name (list file or numbered sequence, flic, Kestrix, Zivo movie, self-playing
 * program, RLA, still image, AVI, QuickTime, sound file, raw 8-bit frames) and returns a record
 * that the tools read in place: the fields up to sourcePalette are the interface, laid out as the
 * offsets in the comments say in the 32-bit build (2948 bytes in all). GFileGet delivers the next
 * output frame into outputBuffer (32-bit 0x00RRGGBB pixels, or 8-bit indexes into outputPalette),
 * 1 when a frame was delivered, 0 when the callback asked to stop. Call it outputFrames times;
 * GFileReset rewinds to the first frame; GFileClose frees the record and all it opened.
 * Progress, errors and warnings go to the StatusCallback given to GFileOpen. */

struct KestrHandle;
struct MovieHandle;

typedef struct GFileRecord {
  char name[128];                 /*    0 the name as probed */
  char kindName[128];             /*  128 */
  int32_t trueColour;             /*  256 1: 32-bit pixels, 0: 8-bit indexes */
  int32_t readAlpha;              /*  260 */
  uint32_t kind;                  /*  264 GFILE_KIND_* */
  int32_t outputWidth;            /*  268 */
  int32_t outputHeight;           /*  272 */
  int32_t sourceWidth;            /*  276 */
  int32_t sourceHeight;           /*  280 */
  int32_t hasSound;               /*  284 */
  int32_t hasAlpha;               /*  288 */
  uint32_t flags;                 /*  292 normalised flags */
  int32_t framePeriod;            /*  296 -(output frame period in 1/100000 s) */
  int32_t adjustedNumerator;      /*  300 output rate */
  int32_t adjustedDenominator;    /*  304 */
  int32_t forcedNumerator;        /*  308 rate the source is read at */
  int32_t forcedDenominator;      /*  312 */
  int32_t sourceNumerator;        /*  316 the input's own rate */
  int32_t sourceDenominator;      /*  320 */
  uint32_t sourceFrames;          /*  324 frames of the chosen range */
  uint32_t sourceFramesRead;      /*  328 */
  uint32_t outputFrames;          /*  332 frames GFileGet delivers, at least 1 */
  uint32_t outputFramesDelivered; /*  336 */
  int32_t scaledWidth;            /*  340 */
  int32_t scaledHeight;           /*  344 */
  int32_t widthRequest;           /*  348 */
  int32_t heightRequest;          /*  352 */
  void* resamplers[2];            /*  356 */
  uint32_t kernel;                /*  364 0 Mitchell, 1 triangle, 2 box */
  uint8_t* workImages[2];         /*  368 */
  uint8_t* workImageStart;        /*  376 */
  uint32_t depth;                 /*  380 bits per pixel the input delivers */
  uint32_t frameDepth;            /*  384 depth of the current frame's image */
  uint32_t inputDepth;            /*  388 depth before scaling */
  uint8_t* outputBuffer;          /*  392 the delivered frame (qelmalloc; freed by GFileClose) */
  int32_t outputPitch;            /*  396 bytes per output row */
  uint32_t frameBytes;            /*  400 stored size of the current source frame */
  uint32_t inputSizeLow;          /*  404 bytes of the input, 64-bit */
  uint32_t inputSizeHigh;         /*  408 */
  uint32_t totalSourceFrames;     /*  412 before the range was applied */
  uint8_t outputPalette[768];     /*  416 R, G, B of 256 entries */
  uint32_t reserved1184;          /* 1184 */
  int32_t finished;               /* 1188 1 once the last output frame was delivered */
  int32_t clipSourceX;            /* 1192 first source column and row copied */
  int32_t clipSourceY;            /* 1196 */
  int32_t clipXRequest;           /* 1200 */
  int32_t clipYRequest;           /* 1204 */
  int32_t copyWidth;              /* 1208 columns and rows copied (0: nothing) */
  int32_t copyHeight;             /* 1212 */
  int32_t rightMargin;            /* 1216 */
  int32_t bottomMargin;           /* 1220 */
  int32_t leftMargin;             /* 1224 0 or negative */
  int32_t topMargin;              /* 1228 0 or negative */
  int32_t paletteMade;            /* 1232 */
  uint8_t sourcePalette[768];     /* 1236 R, G, B of the current source frame */
  /* ---- the library's own from here (2004) ---- */
  uint32_t reserved2004;
  uint8_t* remapTable;            /* 256 bytes */
  uint16_t* colourCache;          /* 2^18 entries */
  int32_t palettePhase;           /* a frame is pending in the palette child */
  void* flic;
  uint8_t* frameBuffer;           /* the kind's own frame buffer */
  struct KestrHandle* kestr;
  int32_t paletteCountdown;
  StatusCallback callback;
  uint32_t skip;                  /* first frame - 1 */
  uint32_t trackFormats[8];
  struct GFileRecord* paletteChild;
  QelFileHandle* rawFile;
  const uint8_t* sourcePixels;    /* the clip window's first pixel in the current image */
  int32_t sourcePitch;
  int32_t firstPaletteIndex;
  int32_t colourCount;
  int32_t paletteMode;            /* palette digit - 1 */
  int32_t halftone;
  int32_t paletteInterval;
  int32_t systemColours;
  char paletteFile[128];
  char statusPrefix[32];
  uint32_t reserved2276;
  uint32_t* histogram;
  int32_t initialSkipDone;
  QelFileHandle* listFile;
  struct GFileRecord* listChild;
  char sequence[128];
  uint32_t sequenceCounter;
  uint32_t sequenceEnd;
  void* extra;                    /* state of the list reader and the picture filters */
  uint32_t reserved2436[3];
  const uint8_t* sourcePalettePointer;
  void* aviStream;
  uint32_t aviStart;
  uint32_t aviSoundBytesPerFrame;
  void* aviFrame;
  void* aviGetFrame;
  void* stillLoader;
  void* alphaLoader;
  void* stillImage;               /* points at stillDescriptor */
  void* alphaImage;               /* points at alphaDescriptor */
  uint8_t* alphaMerge;
  QtMovieReader* quickTime;
  uint32_t deinterlaceMode;
  uint32_t paletteChildKind;
  int32_t rotation;
  int32_t rotationPhase;
  int32_t callerFirstPaletteIndex;
  int32_t callerColourCount;
  intptr_t programFile;
  uint32_t programOffset;
  struct MovieHandle* movie;
  uint8_t* movieBuffer;
  uint32_t trackIds[8];
  void* rla;
  uint8_t* rlaBuffer;
  int32_t repeatCount;
  char repeatedLine[256];
  int32_t repeatFirst;
  int32_t repeatLast;
  int32_t rateArguments[4];       /* forced numerator, denominator, adjusted numerator, denominator */
  uint8_t stillDescriptor[44];
  uint8_t alphaDescriptor[44];
} GFileRecord;

/* GFileKind */
#define GFILE_KIND_BMP 3
#define GFILE_KIND_GIF 4
#define GFILE_KIND_TIF 5
#define GFILE_KIND_JPEG 6
#define GFILE_KIND_TGA 7
#define GFILE_KIND_PNG 8
#define GFILE_KIND_PCX 9
#define GFILE_KIND_AVI 32
#define GFILE_KIND_QUICKTIME 33
#define GFILE_KIND_FLIC 128
#define GFILE_KIND_KESTRIX 129
#define GFILE_KIND_RAW 130
#define GFILE_KIND_ZIVO 131
#define GFILE_KIND_RLA 132
#define GFILE_KIND_LIST 256
#define GFILE_KIND_SOUND 512

GFileRecord* QELAPI GFileOpen(const char* name, uint32_t flags, int32_t forcedNumerator,
                              int32_t forcedDenominator, int32_t adjustedNumerator,
                              int32_t adjustedDenominator, int32_t widthRequest,
                              int32_t heightRequest, int32_t clipX, int32_t clipY,
                              int32_t outputWidth, int32_t outputHeight, int32_t firstFrame,
                              int32_t lastFrame, int32_t paletteInterval,
                              int32_t firstPaletteIndex, int32_t colourCount, int32_t rotation,
                              int32_t systemColours, int32_t halftone, const char* paletteFile,
                              const char* statusPrefix, StatusCallback callback);
void QELAPI GFileClose(GFileRecord* record);
int QELAPI GFileGet(GFileRecord* record, int32_t denoise, int32_t smoothing, int32_t contrast,
                    int32_t brightness, float gamma, int32_t blackClamp);
void QELAPI GFileReset(GFileRecord* record);

#ifdef __cplusplus
}
#endif

#endif /* QELUTIL_H */
