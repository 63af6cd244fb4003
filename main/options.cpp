// The command line: every option, the usage text and the --rtc value.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "main/main_internal.h"

void print_usage(const char *program) {
    std::fprintf(stderr,
                 "usage: %s [options]\n"
                 "  --rom-path DIR        game ROM files (default: roms)\n"
                 "  --bios-path DIR       system ROM files (default: the ROM path)\n"
                 "  --bios FILE           system ROM (default: base-prog.rom, KRX Asia/Europe)\n"
                 "  --headless            no window; run as fast as possible\n"
                 "  --record FILE.mp4     pipe frames to ffmpeg\n"
                 "  --frames N            stop after N frames\n"
                 "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
                 "  --input FILE          scripted input (see docs/running.md)\n"
                 "  --interp              run everything in the interpreter\n"
                 "  --verify              re-run every recompiled block in the interpreter and compare\n"
                 "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
                 "  --scale N             window scale (default 3)\n"
                 "  --fullscreen          start fullscreen (F11 toggles)\n"
                 "  --rtc YYYY-MM-DDTHH:MM:SS  fixed calendar time for reproducible runs\n"
                 "  --wav FILE            write the audio to a WAV file\n"
                 "  --mute                no sound from the window\n",
                 program);
}

namespace {

struct switch_option {
    const char *name;
    int32_t run_options::*field;
};
const switch_option switches[] = {
    {"--headless", &run_options::headless}, {"--interp", &run_options::interp},
    {"--verify", &run_options::verify},     {"--mute", &run_options::mute},
    {"--fullscreen", &run_options::fullscreen},
};

struct path_option {
    const char *name;
    const char *run_options::*field;
};
const path_option paths[] = {
    {"--rom-path", &run_options::rom_path},
    {"--bios-path", &run_options::bios_path},
    {"--bios", &run_options::bios_name},
    {"--record", &run_options::record_path},
    {"--input", &run_options::input_path},
    {"--dump-misses", &run_options::dump_misses_path},
    {"--rtc", &run_options::rtc_text},
    {"--wav", &run_options::wav_path},
};

int usage_error(const char *program) {
    print_usage(program);
    return 2;
}

// Adds a row for "N:FILE"; false when the value has no ':' or the table is full.
bool add_screenshot(run_options *options, const char *value) {
    const char *colon = std::strchr(value, ':');
    if (!colon || options->screenshot_count >= MAX_SCREENSHOTS) return false;
    screenshot_request &row = options->screenshots[options->screenshot_count++];
    row.frame = std::strtoll(value, nullptr, 10);
    row.path = colon + 1;
    return true;
}

// The window is 320 N x 224 N pixels, and SDL makes no window wider than
// 16,384 pixels: a scale outside 1 to 51 is brought into that range with a
// warning, before a size of 0 or less or one past 32 bits reaches SDL.
int32_t read_scale(const char *value) {
    long scale = std::strtol(value, nullptr, 10);
    long used = scale < 1 ? 1L : scale > (long)MAX_SCALE ? (long)MAX_SCALE : scale;
    if (used != scale)
        std::fprintf(stderr, "warning: --scale %s is outside 1 to %d; using %ld\n", value, (int)MAX_SCALE, used);
    return (int32_t)used;
}

}  // namespace

int parse_options(int argc, char **argv, run_options *options) {
    *options = run_options{};
    options->rom_path = "roms";
    options->bios_name = "base-prog.rom";
    options->scale = 3;
    options->frames = -1;

    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            print_usage(argv[0]);
            std::exit(0);
        }
        bool known = false;
        for (const switch_option &s : switches) {
            if (!std::strcmp(arg, s.name)) {
                options->*s.field = 1;
                known = true;
                break;
            }
        }
        if (known) continue;

        // Every remaining option takes the next argument, whatever it holds.
        if (i + 1 >= argc) return usage_error(argv[0]);
        const char *value = argv[i + 1];
        for (const path_option &p : paths) {
            if (!std::strcmp(arg, p.name)) {
                options->*p.field = value;
                known = true;
                break;
            }
        }
        if (!known) {
            if (!std::strcmp(arg, "--frames")) {
                options->frames = std::strtoll(value, nullptr, 10);
            } else if (!std::strcmp(arg, "--scale")) {
                options->scale = read_scale(value);
            } else if (!std::strcmp(arg, "--screenshot")) {
                if (!add_screenshot(options, value)) return usage_error(argv[0]);
            } else {
                return usage_error(argv[0]);
            }
        }
        i++;
    }
    if (!options->bios_path) options->bios_path = options->rom_path;
    return 0;
}

namespace {

// The fields of "%d-%d-%dT%d:%d:%d", each read as strtoll reads it (leading
// white space, a sign, any number of digits), so that an oversized field
// saturates instead of wrapping into range. Returns how many were read.
int read_rtc_fields(const char *text, long long value[6]) {
    static const char separator[5] = {'-', '-', 'T', ':', ':'};
    const char *p = text;
    for (int i = 0; i < 6; i++) {
        char *end;
        value[i] = std::strtoll(p, &end, 10);
        if (end == p) return i;
        p = end;
        if (i < 5 && *p++ != separator[i]) return i + 1;
    }
    return 6;
}

}  // namespace

int parse_rtc(const char *text, rtc_time *out) {
    long long v[6];
    int fields = read_rtc_fields(text, v);
    // Unsigned differences make every negative value fail its range.
    bool ok = fields == 6 && (unsigned long long)v[0] - 1970u <= 2099u - 1970u &&
              (unsigned long long)v[1] - 1u <= 11u && (unsigned long long)v[2] - 1u <= 30u &&
              (unsigned long long)v[3] <= 23u && (unsigned long long)v[4] <= 59u && (unsigned long long)v[5] <= 59u;
    if (!ok) {
        std::fprintf(stderr, "error: --rtc wants YYYY-MM-DDTHH:MM:SS\n");
        return -1;
    }
    *out = rtc_time{(int)v[0], (int)v[1], (int)v[2], (int)v[3], (int)v[4], (int)v[5]};
    return 0;
}
