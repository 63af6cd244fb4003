// Headless runs draw only the frames that a screenshot looks at. tavrinox
// runs as a process on a ROM set whose every frame differs and whose
// watchdog cuts every eighth frame short; each screenshot of a run that
// draws every frame (a screenshot at each) must equal, byte for byte, the
// same screenshot taken alone, after frames that were not drawn.
#include <gtest/gtest.h>
#include <png.h>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "support/support.h"
#include "test_support.h"

namespace {

constexpr int FRAMES = 40;

struct run_result {
    int status;
    std::string err;
};

run_result run_tavrinox(const std::vector<std::string> &extra) {
    std::vector<std::string> args = {TAVRINOX_EXE, "--rom-path", SKIP_ROMS "/game", "--bios-path", SKIP_ROMS "/system",
                                     "--headless", "--frames", std::to_string(FRAMES)};
    args.insert(args.end(), extra.begin(), extra.end());
    spawn_options timing;
    timing.env = {"CV_TIMING=1"};
    const program_result r = run_program(args, timing);
    return {r.status, r.err};
}

std::string timing_line(const std::string &err) {
    const size_t at = err.find("[timing] ");
    return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
}

// The pixels of a PNG screenshot as 0xAARRGGBB, decoded by libpng.
std::vector<uint32_t> decode(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(image.width * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

TEST(FrameSkip, ScreenshotsMatchARunThatDrawsEveryFrame) {
    scratch_dir dir;
    auto shot = [&](const char *run, int frame) { return dir.str() + "/" + run + std::to_string(frame) + ".png"; };

    std::vector<std::string> every;
    for (int f = 0; f < FRAMES; f++) every.insert(every.end(), {"--screenshot", std::to_string(f) + ":" + shot("all", f)});
    const run_result all = run_tavrinox(every);
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_NE(timing_line(all.err), "") << all.err;

    // The scene: frames differ, and frame 8 is cut by the watchdog after
    // screen row 84, so its lower rows are those of frame 7.
    const std::vector<uint32_t> f7 = decode(shot("all", 7)), f8 = decode(shot("all", 8));
    ASSERT_EQ(f7.size(), 320u * 224u);
    ASSERT_EQ(f8.size(), 320u * 224u);
    EXPECT_NE(f8[0], f8[223 * 320]) << "frame 8 is not cut short";
    EXPECT_EQ(f8[223 * 320], f7[223 * 320]);
    EXPECT_NE(f8[0], f7[0]);

    // Alone: the first frame, around the cut, and late frames after many
    // that were not drawn (frame 16 is the next cut).
    for (int frame : {0, 7, 8, 9, 16, 31, 39}) {
        const run_result one = run_tavrinox({"--screenshot", std::to_string(frame) + ":" + shot("one", frame)});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(timing_line(one.err), timing_line(all.err)) << "frame " << frame;
        const std::vector<uint8_t> want = read_file(std::filesystem::path(shot("all", frame))),
                                   got = read_file(std::filesystem::path(shot("one", frame)));
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(got == want) << "screenshot of frame " << frame << " differs";
    }
}

}  // namespace
