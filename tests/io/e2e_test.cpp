// The whole machine, headless, on a test system ROM that reads the calendar
// and the input ports and writes what it saw into work RAM. Each run is a
// child process of its own, since a run's state lasts for its process.
#include "main/main.h"
#include "memory/memory.h"
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t frame_clocks = 202752;

struct machine_run {
    int status = -1;
    std::string errors;
    std::vector<uint8_t> work_ram;
    int64_t timing = -1;  // from the [timing] line

    uint32_t long_at(uint32_t offset) const {
        return (uint32_t)work_ram.at(offset) << 24 | work_ram.at(offset + 1) << 16 | work_ram.at(offset + 2) << 8 |
               work_ram.at(offset + 3);
    }
};

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string temp_path(const char *name) {
    return testing::TempDir() + "io_e2e_" + std::to_string(getpid()) + "_" + name;
}

// Runs runtime_main in a child with CV_TIMING set and hands back its exit
// status, its standard error and the work RAM it left.
machine_run run_machine(std::vector<std::string> args) {
    std::string errors_path = temp_path("stderr"), ram_path = temp_path("ram");
    args.insert(args.begin(), {"tavrinox", "--headless", "--rom-path", IO_E2E_ROMS "/game", "--bios-path",
                               IO_E2E_ROMS "/system"});
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(errors_path.c_str(), "w", stderr)) _exit(100);
        setenv("CV_TIMING", "", 1);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int status = runtime_main((int)args.size(), argv.data(), &vantreel_game, nullptr, 0);
        std::fflush(stderr);
        if (status == 0) {
            FILE *out = std::fopen(ram_path.c_str(), "wb");
            if (!out) _exit(101);
            std::fwrite(work_ram_ptr(), 1, 0x10000, out);
            std::fclose(out);
        }
        _exit(status);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    machine_run run;
    EXPECT_TRUE(WIFEXITED(wait_status));
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.errors = read_file(errors_path);
    std::string ram = read_file(ram_path);
    run.work_ram.assign(ram.begin(), ram.end());
    std::remove(errors_path.c_str());
    std::remove(ram_path.c_str());
    const char *timing = std::strstr(run.errors.c_str(), "[timing] ");
    long long clocks;
    if (timing && std::sscanf(timing, "[timing] %lld 68000 clocks simulated", &clocks) == 1) run.timing = clocks;
    return run;
}

const std::vector<std::string> calendar_run_args = {
    "--frames", "26", "--rtc", "2024-02-29T12:34:56", "--input", IO_E2E_SOURCE "/e2e_script.txt"};

TEST(io_end_to_end, reads_the_fixed_calendar_and_the_scripted_input) {
    machine_run run = run_machine(calendar_run_args);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.work_ram.size(), 0x10000u) << run.errors;
    EXPECT_EQ(run.long_at(0), 1u) << "boots";
    EXPECT_GE(run.timing, 26 * frame_clocks) << run.errors;

    // Seconds, minutes, hours, day, month << 4 | weekday (Thursday), year.
    const uint8_t calendar[6] = {0x56, 0x34, 0x12, 0x29, 0x24, 0x24};
    EXPECT_EQ(std::memcmp(&run.work_ram[4], calendar, 6), 0);

    // Player 1, player 2, status A bits 0-2 | test port bit 7, status B;
    // all active-low, so 0xFF 0xFF 0x87 0xFF is nothing pressed.
    struct {
        int64_t frame;
        uint32_t ports;
    } expected[] = {
        {0, 0xFFFF87FF},   // boot
        {2, 0xFFFF87FE},   // start
        {4, 0xFFFF87FF},
        {5, 0xEEFF87FF},   // up+a, six frames
        {11, 0xFFFF87FF},
        {12, 0xFFFF80FF},  // coin+coin2+service
        {13, 0xFFFF87FF},
        {14, 0xFFD787FF},  // p2b+p2right
        {16, 0xFFFF87FF},
        {17, 0xFFFF07F9},  // test+select+start2
        {23, 0xFFFF87FF},
    };
    const uint32_t count = (uint32_t)run.work_ram[0xC] << 8 | run.work_ram[0xD];
    ASSERT_EQ(count, std::size(expected));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t edges = run.long_at(0x100 + i * 8);
        uint32_t ports = run.long_at(0x104 + i * 8);
        EXPECT_EQ(ports, expected[i].ports) << "entry " << i;
        // The log counts TP edges from a few thousand clocks after the
        // start; the change shows within one pass of the loop after the
        // frame began, so it lies well within the first tenth of the frame.
        int64_t clock = (int64_t)edges * 1464;
        EXPECT_EQ((clock + 30000) / frame_clocks, expected[i].frame) << "entry " << i << " clock " << clock;
    }
}

TEST(io_end_to_end, fixed_time_and_script_are_reproducible) {
    machine_run first = run_machine(calendar_run_args);
    machine_run second = run_machine(calendar_run_args);
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_EQ(second.status, 0) << second.errors;
    EXPECT_GT(first.timing, 0);
    EXPECT_EQ(first.errors, second.errors);  // the [timing] line included
    EXPECT_TRUE(first.work_ram == second.work_ram);
}

TEST(io_end_to_end, starved_watchdog_resets_once) {
    // Every boot holds D, feeds the watchdog once some 1,000 clocks in and
    // sleeps. The watchdog expires early in frame 8 and the reset ends that
    // frame at the line step where it was found; the reset disarms it, so
    // the next boot's single kick only expires after the run, and frames 9
    // to 11 run whole. One reset thus leaves 11 frames and part of a twelfth;
    // a reset that left the watchdog armed would reset again at once, frame
    // after frame.
    machine_run run = run_machine({"--frames", "12", "--input", IO_E2E_SOURCE "/e2e_starve.txt"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.long_at(0), 2u) << "boots";
    const int64_t reset_clock = run.timing - 3 * frame_clocks;
    EXPECT_GT(reset_clock, 8 * frame_clocks) << run.errors;
    EXPECT_LE(reset_clock, 8 * frame_clocks + 3 * 768) << run.errors;
    EXPECT_EQ((reset_clock - 8 * frame_clocks) % 768, 0) << run.errors;
    EXPECT_EQ(run.work_ram[0xD], 0) << "the log stays empty";
}

// The shipped program itself, on a script that names a button it lacks.
TEST(io_end_to_end, unknown_button_stops_the_program) {
    std::string script = temp_path("bad.txt"), errors = temp_path("bad_stderr");
    std::ofstream(script) << "# fine\n3 start\n7 up+jump\n";
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(errors.c_str(), "w", stderr)) _exit(100);
        execl(TAVRINOX_BINARY, "tavrinox", "--headless", "--input", script.c_str(), (char *)nullptr);
        _exit(101);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 1);
    EXPECT_EQ(read_file(errors), script + ":3: unknown button 'jump'\n");
    std::remove(script.c_str());
    std::remove(errors.c_str());
}

}  // namespace
