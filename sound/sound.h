// Sound: the Z80 sound processor, its latches, the YM2610 and the sample ring.
#pragma once
#include <cstdint>

// Stereo frames a second of the WAV file and the audio device (the chip
// makes one every 72 sound-processor clocks, about 55,556 a second).
inline constexpr uint32_t SAMPLE_RATE = 55555;

struct stereo_frame {
    int16_t left;
    int16_t right;
};

int sound_init(const uint8_t *game_sound_rom, uint64_t game_sound_size, const uint8_t *system_sound_rom,
               const uint8_t *const *sample_roms, const uint64_t *sample_sizes, int32_t sample_count);
void sound_reset();
void sound_sync();
uint64_t sound_pull(stereo_frame *frames, uint64_t max_frames);
void sound_shutdown();
void sound_command_write(uint8_t value);
uint8_t sound_reply_read();
void sound_select_rom(int32_t system);
