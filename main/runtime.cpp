// The start-up sequence and the shutdown around the frame loop.
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include "exec/exec.h"
#include "frontend/frontend.h"
#include "main/main_internal.h"
#include "memory/memory.h"
#include "outputs/outputs.h"
#include "sound/sound.h"
#include "video/video.h"

namespace {

// A standard descriptor the caller closed ("2>&-") would be the number the
// next open takes, and the status lines meant for it would land in that
// output file: each closed one is put on /dev/null first.
void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

void shut_down(const run_options *options) {
    input_state input{};
    frontend_frame(frame_buffer, &input);  // presents and records the final frame
    print_exec_report();
    if (std::getenv("CV_TIMING"))
        std::fprintf(stderr, "[timing] %" PRId64 " 68000 clocks simulated\n", cpu_state.cycle_count);
    if (options->dump_misses_path) dump_misses(options->dump_misses_path);
    frontend_close();
    gfx_free();
    sound_shutdown();
}

int run_game(const run_options &options, const game_descriptor *game, const routine_entry *entries,
             uint64_t entry_count, rom_set &roms);

}  // namespace

int runtime_main(int argc, char **argv, const game_descriptor *game, const routine_entry *entries,
                 uint64_t entry_count) {
    frontend_preinit();
    open_closed_standard_descriptors();
    // A report line to a closed pipe (standard error piped into "head -1")
    // then fails to write instead of ending the run before its screenshots
    // and its list merge. Past a file-size limit ("ulimit -f") a write fails
    // with EFBIG as on a full disk, and the outputs' failed-write paths
    // apply.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    run_options options;
    if (parse_options(argc, argv, &options) != 0) return 2;
    if (check_output_names(&options, game) != 0) return 2;

    if (options.input_path && input_script_load(options.input_path) != 0) return 1;

    rom_set roms{};
    int status = load_rom_set(&options, game, &roms) != 0 ? 1 : run_game(options, game, entries, entry_count, roms);
    free_rom_set(&roms);
    return status;
}

namespace {

// The start-up from the memory map on, the frame loop and the shutdown, with
// the ROM set loaded; the caller frees the images once this returns.
int run_game(const run_options &options, const game_descriptor *game, const routine_entry *entries,
             uint64_t entry_count, rom_set &roms) {
    map_config config{roms.program_rom_image, (uint64_t)game->program_size, roms.system_rom, 1};
    map_init(&config);

    if (options.rtc_text) {
        rtc_time t;
        if (parse_rtc(options.rtc_text, &t) != 0) return 2;
        rtc_set_fixed(t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    io_reset(1);

    // A failed allocation in either set-up would fault later in the run.
    if (gfx_init(roms.sprite_rom_image, game->sprite_size, roms.game_fix_rom, roms.game_fix_size,
                 roms.system_fix_rom, roms.zoom_rom) != 0)
        return 1;
    std::free(roms.sprite_rom_image);
    roms.sprite_rom_image = nullptr;
    if (sound_init(roms.game_sound_rom, roms.game_sound_size, roms.system_sound_rom, roms.sample_roms,
                   roms.sample_sizes, roms.sample_count) != 0)
        return 1;

    const bool interpreter_only = options.interp || entry_count == 0;
    init_dispatch(entries, entry_count, interpreter_only);
    set_verify_mode(options.verify);

    // From here until the frames run a stop still ends the process at once,
    // but ends ffmpeg first: an existing recording of that name stays.
    install_stop_signals();
    if (frontend_open(game->title, options.scale, options.headless, options.record_path, options.fullscreen) != 0)
        return 1;
    if (options.mute) frontend_mute();
    if (options.wav_path && wav_open(options.wav_path) != 0) {
        frontend_close();  // the recording has no frame: an existing file stays
        return 1;
    }

    std::fprintf(stderr, "[tavrinox] %s: %" PRIu64 " recompiled entry points%s\n", game->id, entry_count,
                 interpreter_only ? ", interpreter only" : "");

    cpu_state.cycle_count = 0;
    frame_start_clock = 0;
    machine_reset();

    stop_at_frame_boundary();
    run_frames(&options);
    shut_down(&options);
    return 0;
}

}  // namespace
