// The SDL audio queue, kept between about 30 and 120 ms of sound.
#include "frontend/frontend_internal.h"
#include "sound/sound.h"

namespace {

const uint32_t low_water_bytes = 6660;    // 1,665 frames, about 30 ms
const uint32_t high_water_bytes = 26640;  // 6,660 frames, about 120 ms
const uint8_t silence_block[8192] = {};

}  // namespace

queue_plan plan_audio_queue(uint32_t queued_bytes) {
    if (queued_bytes > high_water_bytes) return {0, false};
    uint32_t silence = queued_bytes < low_water_bytes ? (low_water_bytes - queued_bytes) / 4 * 4 : 0;
    return {silence, true};
}

void sdl_queue_audio(const stereo_frame *frames, uint64_t count) {
    if (audio_device == 0) return;
    queue_plan plan = plan_audio_queue(SDL_GetQueuedAudioSize(audio_device));
    if (!plan.queue_frame) return;
    if (plan.silence_bytes) SDL_QueueAudio(audio_device, silence_block, plan.silence_bytes);
    SDL_QueueAudio(audio_device, frames, (Uint32)(count * 4));
    SDL_PauseAudioDevice(audio_device, 0);
}
