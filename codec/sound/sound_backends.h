// The Win32 sound back ends. Select one for the process with SelectSoundSystem.
#pragma once
#include <stdint.h>

#include "codec/runtime/sound_channel.h"

// waveOut: sixteen buffers of 1/16 s on the default device, started once half a second is queued.
SoundChannelOpen WaveOutSoundSystem(uint32_t argument);
int OpenWaveOutChannel(SoundChannel* c, uint32_t rate, uint32_t bits, uint32_t channels,
                       uint32_t flags, const MovieHandle* movie);

// DirectSound, loaded at run time from "DSOUND.DLL": a 600 ms looping buffer per channel. Null
// when the library, its entry or its object is missing.
SoundChannelOpen DirectSoundSystem(uint32_t argument);
int OpenDirectSoundChannel(SoundChannel* c, uint32_t rate, uint32_t bits, uint32_t channels,
                           uint32_t flags, const MovieHandle* movie);
