// The front end of this build runs headless only: there is no window, sound
// device or recorder yet, and asking for one fails start-up.
#include "frontend/frontend.h"
#include "frontend/wav_file.h"
#include <cstdio>

void frontend_preinit() {}

int frontend_open(const char *, int32_t, int32_t headless, const char *record_path, int32_t) {
    if (!headless) {
        std::fprintf(stderr, "error: this build has no window; run with --headless\n");
        return -1;
    }
    if (record_path) {
        std::fprintf(stderr, "error: this build cannot record video\n");
        return -1;
    }
    return 0;
}

void frontend_mute() {}

int frontend_frame(const uint32_t *, input_state *) { return 1; }
void frontend_audio(const stereo_frame *frames, uint64_t count) { wav_append(frames, count); }
void frontend_close() { wav_close(); }
