// A sound chip that cannot be built: the sound side reports it in one line
// and start-up ends with status 1 instead of the process being terminated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "exec/exec.h"
#include "main/main.h"
#include "sound/sound_internal.h"

namespace {

// Allocations of exactly this size fail while it is nonzero: the adapter
// object is the only allocation of its size in a run.
size_t failing_size;

}  // namespace

// The replacement pair allocates with malloc and frees with free; GCC's
// check cannot see that the two belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(size_t size) {
    if (failing_size && size == failing_size) throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

namespace {

struct FailingChip : testing::Test {
    void SetUp() override {
        ym_instance = nullptr;
        failing_size = sizeof(corvane_ym);
    }
    void TearDown() override { failing_size = 0; }
};

TEST_F(FailingChip, SoundInitReportsTheCauseInOneLineAndFails) {
    std::vector<uint8_t> rom(SYSTEM_SOUND_SIZE);
    testing::internal::CaptureStderr();
    const int result = sound_init(rom.data(), rom.size(), rom.data(), nullptr, nullptr, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(result, 0);
    EXPECT_EQ(err, "error: cannot set up the sound chip: std::bad_alloc\n");
    EXPECT_EQ(ym_instance, nullptr);

    // Nothing then reaches a chip that is not there.
    stereo_frame frames[3] = {{1, 2}, {3, 4}, {5, 6}};
    ym_generate(frames, 3);
    for (const stereo_frame &f : frames) EXPECT_EQ(f.left | f.right, 0);
    EXPECT_EQ(ym_read(2), 0);
}

TEST_F(FailingChip, StartUpEndsWithStatusOneBeforeTheBanner) {
    const std::string roms = DEMO_ROMS;
    std::vector<std::string> args = {"tavrinox", "--rom-path", roms + "/game", "--bios-path", roms + "/system",
                                     "--headless", "--frames", "1"};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    const int status = runtime_main((int)args.size(), argv.data(), &vantreel_game, nullptr, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "error: cannot set up the sound chip: std::bad_alloc\n");
}

}  // namespace
