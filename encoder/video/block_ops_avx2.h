// The AVX2 kernels of the encoder (block_ops_avx2.cpp, built with AVX2 code for that file alone).
// block_ops.cpp puts them into a copy of the SSE2 table, which start-up takes only when the
// processor has AVX2; nothing else may call them.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct QuantiseInput;
struct NarrowDequant;
struct DctTarget;

void Avx2QuantiseStart(const int32_t t[64], QuantiseInput* in);
// Returns the quantised block's coefficient bits, as Avx2CoefficientBits counts them.
uint64_t Avx2QuantiseNext(const uint32_t* reciprocal, QuantiseInput* in, int16_t out[64]);
uint64_t Avx2CoefficientBits(const int16_t block[64]);
// With the SSE2 kernel's layout of the target (Sse2DctTarget).
uint32_t Avx2DctError(const int16_t coefficients[64], const NarrowDequant* n, DctTarget* t);
void Avx2DctPixels(const int16_t coefficients[64], const NarrowDequant* n, uint8_t out[64]);
uint32_t Avx2MotionBounds(const uint16_t* sums, size_t pitch, const uint16_t rows[8],
                          uint32_t count, uint32_t lines, uint16_t (*bounds)[32], uint16_t* least);
void Avx2RowSums(const uint8_t* p, uint32_t count, uint16_t* out);
void Avx2ForwardDctPixels(const uint8_t pixels[64], int32_t out[64]);
void Avx2ForwardDctResidue(const int8_t residue[64], int32_t out[64]);
// The run candidates' kernels.
uint32_t Avx2ChooseRunScan(const uint8_t block[64]);
void Avx2RangeColumns(const uint8_t v[80], uint8_t out[64][16]);
void Avx2Sort64(uint8_t values[64]);
void Avx2ScanBlock(const uint8_t block[64], uint32_t scan, uint8_t scanned[64]);
void Avx2UnscanBlock(const uint8_t scanned[64], uint32_t scan, uint8_t block[64]);
void Avx2ScanQuads(const uint8_t area[256], uint32_t scan, uint8_t quads[256]);
uint64_t Avx2EqualNeighbours(const uint8_t values[64]);
void Avx2RunBlockCosts(const uint64_t* equal, uint32_t count, uint32_t colourCost, uint32_t runCost,
                       uint32_t* costs);
uint32_t Avx2SadQuads(const uint8_t values[64], const uint8_t quads[256]);
uint32_t Avx2AreaMedian(const uint8_t area[256]);
uint32_t Avx2RunFillStep(struct RunFillSeries* series);
uint32_t Avx2RunFillStart(struct RunFillSeries* series, const uint8_t values[64]);
