// The front-end calls of the frame loop: headless or windowed, with the
// recorder, the WAV file and the SDL side behind them.
#include "frontend/frontend.h"
#include "frontend/frontend_internal.h"

int32_t headless_mode;
int32_t frontend_muted;

// Empty: nothing is needed before the command line; SDL starts with the window.
void frontend_preinit() {}

int frontend_open(const char *title, int32_t scale, int32_t headless, const char *record_path,
                  int32_t fullscreen) {
    headless_mode = headless;
    if (record_path && recorder_start(record_path) != 0) return -1;
    if (headless) return 0;
    if (sdl_open(title, scale, fullscreen) == 0) return 0;
    recorder_stop();  // no frame yet: ffmpeg is killed, an existing file stays
    return -1;
}

void frontend_mute() { frontend_muted = 1; }

int frontend_frame(const uint32_t *pixels, input_state *input) {
    if (pixels) recorder_write(pixels);
    if (headless_mode) return 1;
    return sdl_pump(pixels, input);
}

void frontend_audio(const stereo_frame *frames, uint64_t count) {
    wav_append(frames, count);
    if (!headless_mode && !frontend_muted) sdl_queue_audio(frames, count);
}

// The WAV header is made final before anything is waited on (ffmpeg may take
// a while to finish), then the recording, then the window.
void frontend_close() {
    wav_close();
    recorder_stop();
    if (!headless_mode) sdl_close();
}
