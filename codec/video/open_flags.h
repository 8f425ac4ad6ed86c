// OpenFlags: the word a caller gives the decoder's open. The open derives the effective flags
// from it and from the file (the revision's bits, grey, alpha, the default scale mode).
#pragma once
#include <stdint.h>

enum OpenFlag : uint32_t {
  OpenRateOverride = 0x1000,       // take the frame-rate override
  OpenPreload = 0x2000,            // preload the whole movie
  OpenTrackList = 0x4000,          // take the track list
  OpenOldCoding = 0x8000,          // no Y length word, older Colours coding ("f" to "h")
  OpenChromaSwap = 0x10000,        // converted with the chroma roles exchanged ("f", "g")
  OpenGrey = 0x20000,              // decode and show no chroma
  OpenNoMmx = 0x40000,
  OpenNeverSkip = 0x80000,
  OpenAlpha = 0x100000,            // decode the alpha plane (kept only when the file has one)
  OpenNoFill = 0x200000,
  OpenSimulatedSpeed = 0x400000,
  OpenFileHandle = 0x800000,
  OpenReadBufferSize = 0x1000000,
  OpenFromMemory = 0x4000000,
  OpenNoReadingThread = 0x8000000,
};
enum : uint32_t { kOpenScaleShift = 28, kOpenScaleMask = 0x70000000 };
