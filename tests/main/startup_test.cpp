// The start-up sequence and the shutdown of runtime_main against stand-ins
// for every step it calls: each stand-in writes one line to standard error,
// so the captured text is the whole run in order, with the banner and the
// reports where they fall.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "exec/exec.h"
#include "frontend/frontend.h"
#include "main/main_internal.h"
#include "memory/memory.h"
#include "sound/sound.h"
#include "video/video.h"

cpu_state_block cpu_state;
int64_t frame_start_clock;
uint32_t frame_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];

namespace {

// The step whose stand-in reports failure ("" for none).
std::string failing;

// What the ROM set stand-in hands out, so later steps can be checked to get it.
uint8_t program_image[16], system_rom[16], system_fix[16], system_sound[16], zoom[16], game_fix[16],
    game_sound[16], sample_a[4], sample_b[4];
uint8_t *sprite_image;  // heap: runtime_main frees it after the tile conversion

// The routines can be null because init_dispatch here compares the table's address and prints the
// count, without calling a row.
const routine_entry rows[2] = {{0x100, nullptr}, {0x200, nullptr}};

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// each call's arguments against its format string.
void line(const char *format, ...) __attribute__((format(printf, 1, 2)));
void line(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// Compares addresses, not contents, so the buffers can stay zeroed and tiny.
const char *same(const void *got, const void *want) { return got == want ? "ok" : "WRONG"; }
// Tells a null pointer apart from a wrong one: "none" means that the image was not loaded or has
// already been given up, which is a normal state when the set is freed.
const char *held(const void *got, const void *want) { return got ? same(got, want) : "none"; }

}  // namespace

void frontend_preinit() { line("frontend_preinit"); }

int check_output_names(const run_options *options, const game_descriptor *) {
    line("check_output_names wav=%s record=%s misses=%s", options->wav_path ? options->wav_path : "(null)",
         options->record_path ? options->record_path : "(null)",
         options->dump_misses_path ? options->dump_misses_path : "(null)");
    return failing == "check_output_names" ? 2 : 0;
}

int input_script_load(const char *path) {
    line("input_script_load %s", path);
    return failing == "input_script_load" ? -1 : 0;
}

int load_rom_set(const run_options *options, const game_descriptor *, rom_set *set) {
    line("load_rom_set %s %s %s", options->rom_path, options->bios_path, options->bios_name);
    // Stale clocks, which the start-up must zero before the first reset.
    cpu_state.cycle_count = 777;
    frame_start_clock = 888;
    // Returns before the set is filled, so the later free_rom_set line shows "none" for each
    // pointer, provided the caller passed in a cleared set.
    if (failing == "load_rom_set") return 1;
    *set = rom_set{};
    set->program_rom_image = program_image;
    set->system_rom = system_rom;
    set->system_rom_size = 0x20000;
    set->system_fix_rom = system_fix;
    set->system_sound_rom = system_sound;
    set->zoom_rom = zoom;
    // The block is far smaller than the sprite size in the descriptor, which is fine because
    // gfx_init prints the pointer and size without reading the data. It must come from malloc, as
    // it is released with free.
    sprite_image = (uint8_t *)std::malloc(64);
    set->sprite_rom_image = sprite_image;
    set->game_fix_rom = game_fix;
    // The sizes 96, 17, 4 and 3 are all different, so a size passed to the wrong parameter changes
    // the recorded line.
    set->game_fix_size = 96;
    set->game_sound_rom = game_sound;
    set->game_sound_size = 17;
    set->sample_roms[0] = sample_a;
    set->sample_roms[1] = sample_b;
    set->sample_sizes[0] = 4;
    set->sample_sizes[1] = 3;
    set->sample_count = 2;
    return 0;
}

void map_init(const map_config *config) {
    line("map_init image=%s size=%#llx system=%s backup=%d", same(config->program_rom_image, program_image),
         (unsigned long long)config->program_rom_size, same(config->system_rom, system_rom),
         config->backup_present);
}

void rtc_set_fixed(int year, int month, int day, int hour, int minute, int second) {
    line("rtc_set_fixed %d %d %d %d %d %d", year, month, day, hour, minute, second);
}

void io_reset(int system_type) { line("io_reset %d", system_type); }

// The sprite pointer is compared while the block is still allocated. After a successful call it is
// expected to be gone: the final line of a full run says sprite=none, but after a failure here it
// says sprite=ok.
int gfx_init(const uint8_t *sprite_rom, uint64_t sprite_size, const uint8_t *game_fix_rom, uint64_t game_fix_size,
             const uint8_t *system_fix_rom, const uint8_t *zoom_rom) {
    line("gfx_init sprite=%s size=%#llx fix=%s fix_size=%llu system_fix=%s zoom=%s", same(sprite_rom, sprite_image),
         (unsigned long long)sprite_size, same(game_fix_rom, game_fix), (unsigned long long)game_fix_size,
         same(system_fix_rom, system_fix), same(zoom_rom, zoom));
    return failing == "gfx_init" ? -1 : 0;
}

int sound_init(const uint8_t *game_sound_rom, uint64_t game_sound_size, const uint8_t *system_sound_rom,
               const uint8_t *const *sample_roms, const uint64_t *sample_sizes, int32_t sample_count) {
    line("sound_init game=%s size=%llu system=%s samples=%s,%s sizes=%llu,%llu count=%d",
         same(game_sound_rom, game_sound), (unsigned long long)game_sound_size, same(system_sound_rom, system_sound),
         same(sample_roms[0], sample_a), same(sample_roms[1], sample_b), (unsigned long long)sample_sizes[0],
         (unsigned long long)sample_sizes[1], sample_count);
    return failing == "sound_init" ? -1 : 0;
}

void init_dispatch(const routine_entry *entries, uint64_t count, int32_t interpreter_only) {
    line("init_dispatch rows=%s count=%llu interpreter_only=%d", same(entries, rows), (unsigned long long)count,
         interpreter_only);
}

void set_verify_mode(int32_t on) { line("set_verify_mode %d", on); }

int frontend_open(const char *title, int32_t scale, int32_t headless, const char *record_path, int32_t fullscreen) {
    line("frontend_open %s scale=%d headless=%d record=%s fullscreen=%d", title, scale, headless,
         record_path ? record_path : "(null)", fullscreen);
    return failing == "frontend_open" ? 1 : 0;
}

void frontend_mute() { line("frontend_mute"); }

int wav_open(const char *path) {
    line("wav_open %s", path);
    return failing == "wav_open" ? -1 : 0;
}

void install_stop_signals() { line("install_stop_signals"); }
void stop_at_frame_boundary() { line("stop_at_frame_boundary"); }

void machine_reset() {
    // Prints the clocks as they stand at the reset. With the stale 777 and 888 from load_rom_set,
    // the expected "clock=0 frame_start=0" holds only if start-up cleared both after loading.
    line("machine_reset clock=%lld frame_start=%lld", (long long)cpu_state.cycle_count, (long long)frame_start_clock);
}

void run_frames(const run_options *options) {
    line("run_frames frames=%lld", (long long)options->frames);
    // Two frames of 202752 clocks each. The value reaches the "[timing] 405504" line, which shows
    // that the report is taken after the loop.
    cpu_state.cycle_count = 405504;  // two frames' worth, for the timing line
}

// In the expected text this call comes once, after run_frames, with the global frame buffer and an
// input block whose bytes must all be zero.
int frontend_frame(const uint32_t *pixels, input_state *input) {
    bool zero = true;
    for (uint8_t b : input->bytes) zero = zero && b == 0;
    line("frontend_frame pixels=%s input=%s", same(pixels, frame_buffer), zero ? "zero" : "WRONG");
    return 1;
}

void print_exec_report() { line("print_exec_report"); }

int dump_misses(const char *path) {
    line("dump_misses %s", path);
    return -1;  // a failure here is ignored
}

// Every run that asked for the ROM set ends by handing it here, whatever failed.
void free_rom_set(rom_set *set) {
    // Recorded before the release below, while the pointers still tell what the caller held.
    line("free_rom_set program=%s system=%s sprite=%s sample=%s", held(set->program_rom_image, program_image),
         held(set->system_rom, system_rom), held(set->sprite_rom_image, sprite_image),
         held(set->sample_roms[0], sample_a));
    // Does nothing when the sprite image was already released and its pointer cleared. When
    // start-up fails before or during gfx_init, this is what frees it.
    std::free(set->sprite_rom_image);
    *set = rom_set{};
}

void frontend_close() { line("frontend_close"); }
void gfx_free() { line("gfx_free"); }
void sound_shutdown() { line("sound_shutdown"); }

namespace {

struct run_result {
    int status;
    std::string err;
};

// The default of 2 matches the length of rows. Passing 0 keeps the table pointer and changes the
// count alone, which is how a build without routines is imitated.
run_result run(std::vector<std::string> args, uint64_t entry_count = 2) {
    args.insert(args.begin(), "tavrinox");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The values resurface in the recorded lines: 0x500000 as the program size in map_init,
    // 0x2800000 as the sprite size in gfx_init, "Duskwarden" as the window title and "vantreel" in
    // the banner.
    static const game_descriptor game = {"vantreel", "Duskwarden", 0x500000, {}, 0x2800000, {}, "f", "m", {}};
    testing::internal::CaptureStderr();
    int status = runtime_main((int)args.size(), argv.data(), &game, rows, entry_count);
    return {status, testing::internal::GetCapturedStderr()};
}

// failing and the environment are shared by the whole process, and the failure test leaves its
// last case's step in failing, so both are reset before each test.
struct Startup : testing::Test {
    void SetUp() override {
        failing = "";
        unsetenv("CV_TIMING");
    }
};

// Each value stands directly after its option. The failure test depends on this when it replaces
// the entry following a given name.
const std::vector<std::string> every_option = {
    "--rom-path", "g", "--bios-path", "s", "--bios", "b.rom", "--headless", "--record", "r.mp4", "--frames", "2",
    "--input", "i.txt", "--interp", "--verify", "--dump-misses", "m.txt", "--scale", "4", "--fullscreen",
    "--rtc", "2024-02-29T12:34:56", "--wav", "w.wav", "--mute"};

const char every_step[] =
    "frontend_preinit\n"
    "check_output_names wav=w.wav record=r.mp4 misses=m.txt\n"
    "input_script_load i.txt\n"
    "load_rom_set g s b.rom\n"
    "map_init image=ok size=0x500000 system=ok backup=1\n"
    "rtc_set_fixed 2024 2 29 12 34 56\n"
    "io_reset 1\n"
    "gfx_init sprite=ok size=0x2800000 fix=ok fix_size=96 system_fix=ok zoom=ok\n"
    "sound_init game=ok size=17 system=ok samples=ok,ok sizes=4,3 count=2\n"
    "init_dispatch rows=ok count=2 interpreter_only=1\n"
    "set_verify_mode 1\n"
    "install_stop_signals\n"
    "frontend_open Duskwarden scale=4 headless=1 record=r.mp4 fullscreen=1\n"
    "frontend_mute\n"
    "wav_open w.wav\n"
    "[tavrinox] vantreel: 2 recompiled entry points, interpreter only\n"
    "machine_reset clock=0 frame_start=0\n"
    "stop_at_frame_boundary\n"
    "run_frames frames=2\n"
    "frontend_frame pixels=ok input=zero\n"
    "print_exec_report\n"
    "[timing] 405504 68000 clocks simulated\n"
    "dump_misses m.txt\n"
    "frontend_close\n"
    "gfx_free\n"
    "sound_shutdown\n"
    "free_rom_set program=ok system=ok sprite=none sample=ok\n";

// dump_misses returns -1 in this run too, so the status of 0 also shows that failing to write the
// list does not fail the run.
TEST_F(Startup, EveryStepRunsInOrderAndTheShutdownFollowsTheLoop) {
    setenv("CV_TIMING", "", 1);
    run_result r = run(every_option);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, every_step);
}

TEST_F(Startup, StepsThatOnlyOptionsAskForAreLeftOut) {
    // An empty command line brings out the defaults: both folders are "roms", the scale is 3 and
    // the frame count is -1. With CV_TIMING unset there is no timing line either.
    run_result r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "frontend_preinit\n"
              "check_output_names wav=(null) record=(null) misses=(null)\n"
              "load_rom_set roms roms base-prog.rom\n"
              "map_init image=ok size=0x500000 system=ok backup=1\n"
              "io_reset 1\n"
              "gfx_init sprite=ok size=0x2800000 fix=ok fix_size=96 system_fix=ok zoom=ok\n"
              "sound_init game=ok size=17 system=ok samples=ok,ok sizes=4,3 count=2\n"
              "init_dispatch rows=ok count=2 interpreter_only=0\n"
              "set_verify_mode 0\n"
              "install_stop_signals\n"
              "frontend_open Duskwarden scale=3 headless=0 record=(null) fullscreen=0\n"
              "[tavrinox] vantreel: 2 recompiled entry points\n"
              "machine_reset clock=0 frame_start=0\n"
              "stop_at_frame_boundary\n"
              "run_frames frames=-1\n"
              "frontend_frame pixels=ok input=zero\n"
              "print_exec_report\n"
              "frontend_close\n"
              "gfx_free\n"
              "sound_shutdown\n"
              "free_rom_set program=ok system=ok sprite=none sample=ok\n");

    // No routines at all: the interpreter runs everything.
    r = run({"--frames", "0"}, 0);
    EXPECT_NE(r.err.find("init_dispatch rows=ok count=0 interpreter_only=1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[tavrinox] vantreel: 0 recompiled entry points, interpreter only\n"), std::string::npos);
}

struct failure_case {
    const char *step;    // the stand-in that fails ("" for none)
    const char *option;  // replaced in every_option, with its new value ("" for none)
    const char *value;
    int status;
    const char *last_line;  // the final line of the start-up; nothing of a later step follows it
    const char *freed;      // then the ROM set handed back ("" when it was never asked for)
    const char *closed = "";  // what is closed before that: the front end once it is open
};

TEST_F(Startup, AFailedStepEndsTheStartUpWithItsStatus) {
    // The freed column follows the sprite image: "ok" until gfx_init has succeeded, "none"
    // afterwards. The first two cases fail before load_rom_set is called, so they expect no
    // free_rom_set line.
    const failure_case cases[] = {
        {"check_output_names", "", "", 2, "check_output_names wav=w.wav record=r.mp4 misses=m.txt\n", ""},
        {"input_script_load", "", "", 1, "input_script_load i.txt\n", ""},
        {"load_rom_set", "", "", 1, "load_rom_set g s b.rom\n", "program=none system=none sprite=none sample=none"},
        {"", "--rtc", "2024-13-01T00:00:00", 2, "error: --rtc wants YYYY-MM-DDTHH:MM:SS\n",
         "program=ok system=ok sprite=ok sample=ok"},
        {"gfx_init", "", "", 1, "gfx_init sprite=ok size=0x2800000 fix=ok fix_size=96 system_fix=ok zoom=ok\n",
         "program=ok system=ok sprite=ok sample=ok"},
        {"sound_init", "", "", 1, "sound_init game=ok size=17 system=ok samples=ok,ok sizes=4,3 count=2\n",
         "program=ok system=ok sprite=none sample=ok"},
        {"frontend_open", "", "", 1, "frontend_open Duskwarden scale=4 headless=1 record=r.mp4 fullscreen=1\n",
         "program=ok system=ok sprite=none sample=ok"},
        {"wav_open", "", "", 1, "wav_open w.wav\n", "program=ok system=ok sprite=none sample=ok", "frontend_close\n"},
    };
    for (const failure_case &c : cases) {
        failing = c.step;
        std::vector<std::string> args = every_option;
        // The bound i + 1 keeps the replacement inside the list. Cases with an empty option match
        // no argument and run with every_option unchanged.
        for (size_t i = 0; i + 1 < args.size(); i++)
            if (args[i] == c.option) args[i + 1] = c.value;
        run_result r = run(args);
        EXPECT_EQ(r.status, c.status) << c.step << c.option;
        // Starts from the full run and cuts it at the failure. For gfx_init the text is kept from
        // frontend_preinit through the end of the gfx_init line, and then the free_rom_set line is
        // added.
        std::string want(every_step);
        if (c.option[0]) {
            // The bad --rtc value is found after the map is built, where rtc_set_fixed would have run.
            want = want.substr(0, want.find("rtc_set_fixed")) + c.last_line;
        } else {
            want = want.substr(0, want.find(c.last_line) + std::string(c.last_line).size());
        }
        // The front end is closed before the ROM set is released, so the order of these two
        // additions matters. After wav_open fails, the text ends with frontend_close and
        // free_rom_set; gfx_free and sound_shutdown are not expected on this path.
        want += c.closed;
        if (c.freed[0]) want += std::string("free_rom_set ") + c.freed + "\n";
        // Exact equality also catches a step that runs after the failure, not just a missing one.
        EXPECT_EQ(r.err, want) << c.step << c.option;
    }
}

TEST_F(Startup, CommandLineErrorReturnsTwoAfterThePreInitAlone) {
    // --input is complete and comes first, but --frames lacks its value. That the script is not
    // loaded shows that the whole command line is parsed before any option is acted on.
    run_result r = run({"--input", "i.txt", "--frames"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("frontend_preinit\nusage: tavrinox [options]\n", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("input_script_load"), std::string::npos) << r.err;
}

}  // namespace
