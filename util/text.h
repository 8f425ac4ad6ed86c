// Internal helpers of the text and switch routines, and the bounded variants our own code calls
// in place of the exported forms whose output size is the caller's duty.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "include/qelutil.h"

// A blank is any byte whose signed value is at most 0x20 (0x01-0x20 and 0x80-0xFF); the zero
// byte also passes this test, so loops check for the end of the text first.
inline bool IsBlankByte(char c) { return (signed char)c <= 0x20; }
inline bool IsDigitByte(char c) { return c >= '0' && c <= '9'; }
inline char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

// Removes `count` bytes at `at`, moving the rest of the text (terminator included) down.
void CutText(char* at, size_t count);
// Copies at most outSize - 1 bytes of src[0..len) and terminates; overlapping areas are fine.
void CopyBounded(char* out, size_t outSize, const char* src, size_t len);

// GetSwitchStr with the size of `out`: a longer value is cut to fit (the switch is still taken).
int GetSwitchStrN(char* text, int key, char* out, size_t outSize, const char* def);
// The word routines with the size of `out`.
void GetAndRemoveFirstN(char* out, size_t outSize, char* text);
void GetAndRemoveFirstQuotedN(char* out, size_t outSize, char* text);

// Euclid on unsigned 32-bit values, repeated until the divisor is 1; nothing when either is 0.
void ReduceUnsigned(uint32_t* n, uint32_t* d);

// Minimum buffer sizes of the number formatters.
enum { kU32toaSize = 12, kCommaNumSize = 27, kElapsedTimeSize = 48 };
