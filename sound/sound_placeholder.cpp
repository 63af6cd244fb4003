// This build has no sound processor or sound chip: the sound latches read
// as all ones, commands are dropped and every frame yields no audio.
#include "sound/sound.h"

int sound_init(const uint8_t *, uint64_t, const uint8_t *, const uint8_t *const *, const uint64_t *, int32_t) {
    return 0;
}
void sound_reset() {}
void sound_sync() {}
uint64_t sound_pull(stereo_frame *, uint64_t) { return 0; }
void sound_shutdown() {}
void sound_command_write(uint8_t) {}
uint8_t sound_reply_read() { return 0xFF; }
void sound_select_rom(int32_t) {}
