// The look-ahead queue and its rate control. Frames wait in the queue, converted, until the
// window is full (or the movie is complete); each frame then compressed gets a share of the bytes
// still available to the whole window, in proportion to how hard it looks to compress, less the
// sound the window's frames will carry, with floors (a tenth of its target, enough for every
// block's type symbol) and its caller's maximum as the ceiling. What a frame spends against its
// target is carried into the next window.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "encoder/writer/zivomake_record.h"

// The entropy of a plane's bytes, and of those that changed by more than threshold against the
// previous frame's plane, in bytes.
uint32_t PlaneEntropy(const uint8_t* plane, size_t bytes);
uint32_t ChangedPixelEntropy(const uint8_t* plane, size_t bytes, const uint8_t* previous,
                             uint32_t threshold);

// Files the frame converted into the queue's next free slot, then compresses what the window
// releases: one frame when the window is full, all of them with the movie's last frame.
void QueueFrame(ZivoMakeRecord* r, uint32_t keyframe, uint32_t target, uint32_t maximum);
// Compresses and writes the oldest queued frame (all false) or every queued frame; a failure
// shows in the error flag.
void CompressQueuedFrames(ZivoMakeRecord* r, bool all);
