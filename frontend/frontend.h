// Front end: window, input, audio and the outputs (recording, WAV, PNG).
#pragma once
#include <cstdint>

struct input_state;
struct stereo_frame;

// --- The front-end calls of the frame loop (frontend.cpp) ---

void frontend_preinit();
int frontend_open(const char *title, int32_t scale, int32_t headless, const char *record_path,
                  int32_t fullscreen);
void frontend_mute();
int frontend_frame(const uint32_t *pixels, input_state *input);
void frontend_audio(const stereo_frame *frames, uint64_t count);
void frontend_close();

// --- WAV file (wav_file.cpp) ---

// 0, or -1 after its "error: " line when the file cannot be created.
int wav_open(const char *path);

// --- PNG screenshots (png_write.cpp) ---

// 0, or -1 with errno saying why when the picture could not be written (an
// older file of that name is then kept): EINVAL for a size that is not
// positive or for a device or FIFO in the file's place, EISDIR for a folder
// there, ENOMEM when the buffers cannot be allocated, or the system's error
// from creating, writing or renaming the file.
int png_write(const char *path, const uint32_t *pixels, int32_t width, int32_t height);
