// The SDL window: opening video, sound and gamepad support, the per-frame
// pump, letterboxed presentation and closing.
#include "frontend/frontend_internal.h"
#include "main/input_state.h"
#include "sound/sound.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Owns the SDL window, renderer, texture, audio device and pads, and runs one frame at a time on
// them. sdl_open must succeed before sdl_pump is called; it needs video but carries on without
// sound or gamepads. Each sdl_pump takes events, gathers input, shows the picture if there is one
// and sleeps until the frame is due. sdl_close releases everything and resets the handles, which
// the input and audio code share.
SDL_Window *sdl_window;
SDL_Renderer *sdl_renderer;
SDL_Texture *sdl_texture;
SDL_AudioDeviceID audio_device;
SDL_GameController *pad_slots[2];
int32_t fullscreen_state;
uint64_t next_frame_deadline;

namespace {

void open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = SAMPLE_RATE;
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        want.samples = 1024;
        want.callback = nullptr;  // fed by queueing
        audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    if (audio_device == 0) std::fprintf(stderr, "warning: no sound: %s\n", SDL_GetError());
}

}  // namespace

int sdl_open(const char *title, int32_t scale, int32_t fullscreen) {
    // SIGINT and SIGTERM belong to the frame loop, which ends the run at a
    // frame boundary; SDL is not to turn them into events of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "error: SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    // With no display SDL falls back to a window nobody can see or steer;
    // that driver is used only when SDL_VIDEODRIVER asks for it.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        std::fprintf(stderr, "error: SDL_Init: no display (run with --headless to play without a window)\n");
        sdl_close();
        return -1;
    }
    fullscreen_state = fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdl_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH * scale,
                                  SCREEN_HEIGHT * scale, flags);
    if (!sdl_window) {
        std::fprintf(stderr, "error: SDL_CreateWindow: %s\n", SDL_GetError());
        sdl_close();
        return -1;
    }
    sdl_renderer = SDL_CreateRenderer(sdl_window, -1, SDL_RENDERER_ACCELERATED);
    if (!sdl_renderer) {
        std::fprintf(stderr, "warning: no accelerated renderer (%s); trying software\n", SDL_GetError());
        sdl_renderer = SDL_CreateRenderer(sdl_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl_renderer) {
        std::fprintf(stderr, "error: SDL_CreateRenderer: %s\n", SDL_GetError());
        sdl_close();
        return -1;
    }
    sdl_texture = SDL_CreateTexture(sdl_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!sdl_texture) {
        std::fprintf(stderr, "error: SDL_CreateTexture: %s\n", SDL_GetError());
        sdl_close();
        return -1;
    }
    SDL_SetTextureScaleMode(sdl_texture, SDL_ScaleModeNearest);
    next_frame_deadline = SDL_GetPerformanceCounter();
    open_audio();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::fprintf(stderr, "warning: no gamepads: %s\n", SDL_GetError());
    return 0;
}

int sdl_pump(const uint32_t *pixels, input_state *input) {
    if (!handle_events()) return 0;
    // The keyboard comes before the pads, which OR their state into the same bytes. Both slots may
    // be empty, leaving the keyboard alone.
    read_keyboard(SDL_GetKeyboardState(nullptr), input);
    if (pad_slots[0])
        pad_read(pad_slots[0], &input->bytes[INPUT_P1], &input->bytes[INPUT_START], &input->bytes[INPUT_COIN],
                 &input->bytes[INPUT_SELECT]);
    if (pad_slots[1])
        pad_read(pad_slots[1], &input->bytes[INPUT_P2], &input->bytes[INPUT_START2], &input->bytes[INPUT_COIN2],
                 &input->bytes[INPUT_SELECT2]);
    // A null picture leaves the last one on screen, but the frame is still paced.
    if (pixels) present_frame(pixels);
    pace();
    return 1;
}

letterbox_rect letterbox_for(int32_t out_w, int32_t out_h) {
    float sx = (float)out_w / SCREEN_WIDTH, sy = (float)out_h / SCREEN_HEIGHT;
    float s = sx < sy ? sx : sy;
    int32_t w = (int32_t)(SCREEN_WIDTH * s + 0.5f), h = (int32_t)(SCREEN_HEIGHT * s + 0.5f);
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

void present_frame(const uint32_t *pixels) {
    SDL_UpdateTexture(sdl_texture, nullptr, pixels, SCREEN_WIDTH * 4);
    SDL_RenderClear(sdl_renderer);
    int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    if (SDL_GetRendererOutputSize(sdl_renderer, &w, &h) != 0) {
        w = SCREEN_WIDTH;
        h = SCREEN_HEIGHT;
    }
    letterbox_rect r = letterbox_for(w, h);
    SDL_Rect dest{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(sdl_renderer, sdl_texture, nullptr, &dest);
    SDL_RenderPresent(sdl_renderer);
}

void toggle_fullscreen() {
    // The state follows the window only when the switch took.
    if (SDL_SetWindowFullscreen(sdl_window, fullscreen_state ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
        fullscreen_state = !fullscreen_state;
}

// Undoes what is made, in the reverse order of sdl_open; it also ends an
// sdl_open that failed partway, where the rest is still null or 0.
void sdl_close() {
    // Pads and the audio device are closed while their subsystems still run, before SDL_Quit. The
    // null checks let this work without sound or pads.
    for (SDL_GameController *&pad : pad_slots) {
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    if (audio_device) SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    // The texture belongs to the renderer and the renderer to the window, so they go in that
    // order.
    if (sdl_texture) SDL_DestroyTexture(sdl_texture);
    if (sdl_renderer) SDL_DestroyRenderer(sdl_renderer);
    if (sdl_window) SDL_DestroyWindow(sdl_window);
    sdl_texture = nullptr;
    sdl_renderer = nullptr;
    sdl_window = nullptr;
    SDL_Quit();
}
