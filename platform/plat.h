// The platform layer: what the portable code needs that standard C++ lacks.
// One Win32 implementation (the product) and one POSIX implementation (tests and tools).
// Windows-only code (windows, dialogs, DirectDraw, sound devices) calls the Windows API directly.
#pragma once
#include <stddef.h>
#include <stdint.h>

// ---- Files by operating-system handle --------------------------------------------------------
// A PlatFile is the Win32 HANDLE value or the POSIX descriptor; PLAT_NO_FILE when none.
typedef intptr_t PlatFile;
#define PLAT_NO_FILE ((PlatFile)-1)

enum PlatOpenMode {
  PlatOpenRead = 0,       // existing file, read only, others may read and write meanwhile
  PlatOpenReadWrite,      // existing file, read and write, others may read
  PlatCreate,             // create or truncate, read and write, not shared
  PlatCreateShareRead,    // create or truncate, read and write, others may read
  PlatOpenAlways,         // read and write, created when missing, never truncated
  PlatOpenReadDenyWrite   // existing file, read only, others may read but not write meanwhile
};

PlatFile PlatFileOpen(const char* name, PlatOpenMode mode);
// Each transfer reports what the system accepted in *done; false on a system error.
bool PlatFileRead(PlatFile f, void* dst, uint32_t count, uint32_t* done);
bool PlatFileWrite(PlatFile f, const void* src, uint32_t count, uint32_t* done);
// Absolute 64-bit seek; *actual receives the position the system reports afterwards.
bool PlatFileSeek(PlatFile f, uint64_t pos, uint64_t* actual);
bool PlatFileTell(PlatFile f, uint64_t* pos);
bool PlatFileSize(PlatFile f, uint64_t* size);
bool PlatFileFlush(PlatFile f);   // ask the system to write its own buffers to the disk
// Times are Windows file times: 100 ns units since 1601-01-01 UTC.
bool PlatFileGetWriteTime(PlatFile f, uint64_t* filetime);
bool PlatFileSetTimes(PlatFile f, uint64_t filetime);  // creation, last access and last write
void PlatFileClose(PlatFile f);

// By name. Results: 0 done, 1 the file was not found, 2 any other failure.
int PlatFileErase(const char* name);
// Windows semantics: fails (2) when the new name already exists.
int PlatFileRename(const char* newName, const char* oldName);

// ---- Drives and folders (Windows path semantics in both builds) -------------------------------
// Drives are numbered A = 1. The POSIX build keeps one drive, Z:, mapped onto "/", with a
// current folder of its own that starts at the process's working folder.
int PlatGetCurrentDrive();
bool PlatSetCurrentDrive(int drive);
// The current folder of a drive in full form ("C:\dir", "C:\" for a root); false when unknown.
bool PlatGetDriveFolder(int drive, char* out, size_t outSize);
// Changes the current folder of the path's drive (and of the current drive when none is given);
// false when the path names no existing folder.
bool PlatChangeFolder(const char* path);
// The full form of a path: completed against the current drive and folders, "." and ".."
// resolved. False (out unchanged) when it does not fit in outSize bytes.
bool PlatFullPathName(const char* path, char* out, size_t outSize);

// ---- Clocks, sleeping, threads, processor -------------------------------------------------------
uint64_t PlatHiresCounter();      // the high-resolution counter
uint64_t PlatHiresFrequency();    // its ticks per second
uint32_t PlatMillis();            // the multimedia millisecond clock (wraps at 2^32)
// Milliseconds from the first reading: the high-resolution counter, kept within 200 ms of the
// multimedia clock, never going backwards. PlatSteadyMillis is the process's own, safe from any
// thread; PlatSteadyRead steps a state of the caller's over clocks it names (the caller serialises).
struct PlatSteadyClock {
  bool started = false;
  uint64_t frequency = 0;  // 0: follow the multimedia clock alone
  uint64_t firstCounter = 0;
  uint32_t correction = 0;
  uint32_t last = 0;       // the previous result
  uint32_t lastMillis = 0;
};
uint32_t PlatSteadyRead(PlatSteadyClock* s, uint64_t (*counter)(), uint64_t (*frequency)(),
                        uint32_t (*millis)());
uint32_t PlatSteadyMillis();
void PlatSleep(uint32_t ms);
void PlatYield();
int PlatProcessorCount();
enum PlatPriority { PlatPriorityNormal = 0, PlatPriorityAbove, PlatPriorityHighest, PlatPriorityTimeCritical };
void PlatSetThreadPriority(PlatPriority level);   // of the calling thread
// A line for a debugger (the system's debug output; standard error in the POSIX build).
void PlatDebugOutput(const char* text);

// PlatCpuAvx2 only where the system also saves the 256-bit registers on a switch.
enum { PlatCpuMmx = 1, PlatCpuTsc = 2, PlatCpuSse2 = 4, PlatCpuAvx2 = 8 };
uint32_t PlatCpuFeatures();       // CPUID feature bits of the processor

// ---- Profile (WIN.INI) ---------------------------------------------------------------------------
// The Win32 build uses the system's WIN.INI; the POSIX build an INI file of the same form, named
// by the environment variable QEL_WININI (default: $HOME/.qelsuite/win.ini).
// Returns the length copied (always terminated, at most outSize - 1 characters).
uint32_t PlatProfileGetString(const char* section, const char* key, const char* def, char* out,
                              uint32_t outSize);
int32_t PlatProfileGetInt(const char* section, const char* key, int32_t def);
bool PlatProfileWriteString(const char* section, const char* key, const char* value);
