// Front end: window, input, audio and the outputs (recording, WAV, PNG).
#pragma once
#include <cstdint>

struct input_state;
struct stereo_frame;

// Empty: nothing is needed before the command line; SDL starts with a window.
void frontend_preinit();
int frontend_open(const char *title, int32_t scale, int32_t headless, const char *record_path,
                  int32_t fullscreen);
void frontend_mute();
int wav_open(const char *path);
int frontend_frame(const uint32_t *pixels, input_state *input);
void frontend_audio(const stereo_frame *frames, uint64_t count);
int png_write(const char *path, const uint32_t *pixels, int32_t width, int32_t height);
void frontend_close();
