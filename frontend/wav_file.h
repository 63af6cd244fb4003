// WAV output inside the front end: frontend_audio appends every frame's
// sound, frontend_close patches the header and closes the file.
#pragma once
#include <cstdint>

struct stereo_frame;

void wav_append(const stereo_frame *frames, uint64_t count);
void wav_close();

// Largest number of sample bytes the header's 32-bit sizes can state
// (the RIFF size is 36 more), in whole stereo frames.
constexpr uint32_t WAV_MAX_DATA_BYTES = (UINT32_MAX - 36) / 4 * 4;
