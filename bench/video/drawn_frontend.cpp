// For the headless benchmark: the program as a recording run drives it,
// every frame drawn, with no recorder behind it. The link wraps
// frontend_open so that the front end is opened without the --record file
// the frame loop was given.
#include <cstdint>

extern "C" {
int __real__Z13frontend_openPKciiS0_i(const char *title, int32_t scale, int32_t headless, const char *record_path,
                                      int32_t fullscreen);

int __wrap__Z13frontend_openPKciiS0_i(const char *title, int32_t scale, int32_t headless, const char *,
                                      int32_t fullscreen) {
    return __real__Z13frontend_openPKciiS0_i(title, scale, headless, nullptr, fullscreen);
}
}
