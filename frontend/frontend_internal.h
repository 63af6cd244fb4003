// Front end, private to frontend/ and its tests: the SDL window, input,
// pacing and audio queue behind frontend_frame and frontend_audio, the
// ffmpeg recorder, the WAV file, and the pure arithmetic they decide by.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include "video/video.h"  // SCREEN_WIDTH, SCREEN_HEIGHT, FRAMES_PER_SECOND

struct input_state;
struct stereo_frame;

// ---- Mode flags (frontend.cpp) ----------------------------------------------

extern int32_t headless_mode;
extern int32_t frontend_muted;

// ---- Window and presentation (sdl_window.cpp) ---------------------------

extern SDL_Window *sdl_window;
extern SDL_Renderer *sdl_renderer;
extern SDL_Texture *sdl_texture;
extern SDL_AudioDeviceID audio_device;  // 0: no sound
extern SDL_GameController *pad_slots[2];  // slot 0 player 1, slot 1 player 2
extern int32_t fullscreen_state;
extern uint64_t next_frame_deadline;

// 0, or -1 after an "error: " line when video cannot be brought up.
int sdl_open(const char *title, int32_t scale, int32_t fullscreen);
// Events, input, presentation (when pixels is not null) and pacing;
// 0 when the user asked to quit, else 1.
int sdl_pump(const uint32_t *pixels, input_state *input);
void sdl_close();
void toggle_fullscreen();
void present_frame(const uint32_t *pixels);

struct letterbox_rect {
    int32_t x, y, w, h;
};
// The largest 320:224 rectangle centred in an output of out_w x out_h.
letterbox_rect letterbox_for(int32_t out_w, int32_t out_h);

// ---- Events, keyboard and gamepads (sdl_input.cpp) -----------------------

// Takes every pending event; 0 on a quit request (nothing else done).
int handle_events();
void read_keyboard(const uint8_t *keys, input_state *input);
void pad_read(SDL_GameController *pad, uint8_t *player, uint8_t *start, uint8_t *coin, uint8_t *select);
// Player bits of a left stick position, dead zone 12,000 on each side.
uint8_t stick_bits(int16_t x, int16_t y);

// ---- Pacing (pacing.cpp) -------------------------------------------------

// Performance-counter ticks a frame at 59.185606 frames a second.
uint64_t frame_period_ticks(uint64_t frequency);
struct pacing_step {
    uint64_t deadline;  // the next frame's deadline after this frame
    uint64_t delay_ms;  // how long to sleep now
};
// Advances deadline by one frame period and decides the sleep against now;
// more than a tenth of a second behind drops the backlog.
pacing_step pace_frame(uint64_t deadline, uint64_t now, uint64_t frequency);
void pace();

// ---- Audio queue (sdl_audio.cpp) ---------------------------------------------

struct queue_plan {
    uint32_t silence_bytes;  // queued before the frame
    bool queue_frame;        // false: the queue is full, the frame is dropped
};
// What to queue given q bytes already queued: about 30 to 120 ms of sound.
queue_plan plan_audio_queue(uint32_t queued_bytes);
void sdl_queue_audio(const stereo_frame *frames, uint64_t count);

// ---- Recorder (recorder.cpp) ------------------------------------------------

constexpr size_t RECORD_FRAME_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT * 4;

// The name ffmpeg is given for path: a relative name gets "./" in front, so
// that ffmpeg reads neither an option ("-y.mp4") nor a protocol ("a:b.mp4").
std::string record_output_name(const char *path);
// 0 once ffmpeg runs, or -1 after the start-up error line (also when the
// recording's folder is missing or cannot be written).
int recorder_start(const char *path);
// Writes one whole frame; on failure prints the one "recording stopped"
// warning and ends the recording, the run going on. After a stop request a
// write that ffmpeg takes nothing of for a second is given up.
void recorder_write(const uint32_t *pixels);
// Closes the pipe, waits for ffmpeg and warns about a nonzero exit. Before
// any frame it kills ffmpeg instead; after a write given up on a stop
// request it continues ffmpeg and waits at most five seconds.
void recorder_stop();
// The ffmpeg process, -1 when none is running.
extern pid_t record_pid;
extern int record_pipe;

// ---- WAV file (wav_file.cpp; wav_open is in frontend.h) --------------------

// frontend_audio appends every frame's sound; frontend_close patches the
// header and closes the file.
void wav_append(const stereo_frame *frames, uint64_t count);
void wav_close();

// Largest number of sample bytes the header's 32-bit sizes can state
// (the RIFF size is 36 more), in whole stereo frames.
constexpr uint32_t WAV_MAX_DATA_BYTES = (UINT32_MAX - 36) / 4 * 4;
