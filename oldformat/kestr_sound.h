// Huffman-coded sound chunks: a first sample per channel, then sample-to-sample differences, each
// byte stream of differences coded with an 8-bit tree the chunk itself carries.
#pragma once
#include <stdint.h>

// Four 2048-byte areas, one per tree role (mono: 0, or 0 and 1 for the low and high bytes;
// stereo: left before right).
enum { KestrSoundScratchWords = 4 * 512, KestrSoundScratchBytes = 4 * 2048 };

// Bytes a chunk decodes into: U cut to whole sample frames; 0 when its data-present bit is 0.
uint32_t KestrCompressedSize(const uint8_t* bits, uint32_t bytes, uint32_t decodedSize);

// Decodes the chunk's bit data (`bytes` bytes after its decoded size U) into dst, writing at most
// `capacity` bytes and never a partial sample frame. Returns the bytes written; *damaged is set
// when the data ran out, a tree was invalid, or a difference needed a tree the chunk lacks.
uint32_t KestrDecompressAudio(const uint8_t* bits, uint32_t bytes, uint32_t decodedSize,
                              uint32_t* scratch, uint8_t* dst, uint32_t capacity, bool* damaged);
