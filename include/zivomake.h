/* zivomake: the encoder library.
 *
 * Every function is exported by its plain name (no decoration) and uses the __stdcall calling
 * convention on 32-bit Windows, as do the callbacks a host passes in. This header is C and C++.
 */
#ifndef ZIVOMAKE_H
#define ZIVOMAKE_H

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

/* ---- Memory ----------------------------------------------------------------------------------
 * Blocks are 32-byte aligned; sizes 0 and 0xFFFFFFFF give none. A host may install its own
 * allocator: the allocate hook gets a byte count and returns the block's start, 0 to let the
 * library use its own heap, or 0xFFFFFFFF to refuse; the free hook gets that start back. A block
 * is returned through the free hook that was installed when it was made. */
typedef void*(QELAPI* QelAllocHook)(uint32_t bytes);
typedef void(QELAPI* QelFreeHook)(void* start);

void QELAPI QelSetMemory(QelAllocHook allocate, QelFreeHook release);
void* QELAPI qelmalloc(uint32_t size);
void QELAPI qelfree(void* block);

/* ---- Clock ---------------------------------------------------------------------------------
 * Milliseconds from the first call of the process: the high-resolution counter, kept within
 * 200 ms of the multimedia clock, never going backwards. Safe from any thread. */
uint32_t QELAPI QelTimerRead(void);

#ifdef __cplusplus
}
#endif

#endif /* ZIVOMAKE_H */
