// The demo ROM set heard end to end: tavrinox runs headless with --wav, and
// Python's wave module reads the file back (tests/sound/wav_check.py) to
// measure pitches, decode the ADPCM sections and find where sounds start.
#include "support/support.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int FRAMES = 320;  // the schedule's test sections and the tune's start
// Twenty frames before the end of a 320-frame run, so the recording holds sound from both sides of
// the press.
constexpr int PRESS_FRAME = 300;

// A file that cannot be opened gives an empty string rather than an error, so callers must check
// the size before they trust a comparison.
std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DemoWav : testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's
        // directories.
        dir = fs::temp_directory_path() / ("tavrinox-sound-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A headless run of the demo set; returns the WAV file's path.
    fs::path tavrinox(const std::string &name, int frames, const std::vector<std::string> &extra = {},
                      const std::string &system_dir = std::string(DEMO_ROMS) + "/system") {
        const fs::path wav = dir / (name + ".wav");
        std::vector<std::string> args = {TAVRINOX_EXE, "--rom-path", std::string(DEMO_ROMS) + "/game",
                                         "--bios-path", system_dir, "--headless", "--frames", std::to_string(frames),
                                         "--wav", wav.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const program_result r = run_program(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return wav;
    }
    void check(const std::string &what, const fs::path &wav, int frames, const std::vector<std::string> &extra = {}) {
        std::vector<std::string> args = {PYTHON3, WAV_CHECK, what, wav.string(), std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        const program_result r = run_program(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::printf("%s", r.out.c_str());
    }
    std::string sample_rom() { return std::string(DEMO_ROMS) + "/game/game-v1.rom"; }
};

TEST_F(DemoWav, HeaderAndLengthMatchTheFramesRun) {
    for (int frames : {1, 7, FRAMES}) check("header", tavrinox("run" + std::to_string(frames), frames), frames);
}

TEST_F(DemoWav, FmNoteAndSsgToneSoundAtTheirProgrammedFrequencies) {
    check("pitch", tavrinox("pitch", FRAMES), FRAMES);
}

TEST_F(DemoWav, AdpcmADrumsStartWhereTheirCommandsImplyAndDecodeToTheEncoderInput) {
    check("adpcm_a", tavrinox("drums", 60), 60, {sample_rom()});
}

TEST_F(DemoWav, AdpcmBPhraseStartsWhereItsCommandImpliesAndDecodesToTheEncoderInput) {
    check("adpcm_b", tavrinox("phrase", 150), 150, {sample_rom()});
}

TEST_F(DemoWav, TwoRunsGiveIdenticalFiles) {
    const std::string a = slurp(tavrinox("first", FRAMES)), b = slurp(tavrinox("second", FRAMES));
    // A 44-byte header and four bytes per stereo frame, at least 938 of them per video frame: more
    // than 1,200,684 bytes. Without this, two empty files would pass as identical.
    ASSERT_GT(a.size(), 44u + 4u * 938u * FRAMES);
    // Compared as a bool so that a mismatch does not print both files, over a megabyte of binary
    // each.
    EXPECT_TRUE(a == b);
}

TEST_F(DemoWav, AButtonPressChangesTheSoundFromThePressOnAndNotBefore) {
    const fs::path script = dir / "press.txt";
    std::ofstream(script) << "# a snare hit over the tune\n" << PRESS_FRAME << " a\n";
    const fs::path plain = tavrinox("plain", FRAMES), pressed = tavrinox("pressed", FRAMES, {"--input", script.string()});
    check("press", pressed, FRAMES, {plain.string(), std::to_string(PRESS_FRAME)});
}

// The Z80 may do anything with a sound ROM of random bytes; the program must
// run on. The second ROM has no HALT, so that its Z80 never stops.
TEST_F(DemoWav, RandomSoundRomRunsSixHundredFramesWithoutACrash) {
    for (int halts : {1, 0}) {
        SCOPED_TRACE(halts ? "random bytes" : "random bytes without HALT");
        const fs::path system = dir / ("system" + std::to_string(halts));
        fs::create_directories(system);
        for (const auto &entry : fs::directory_iterator(std::string(DEMO_ROMS) + "/system"))
            fs::copy_file(entry.path(), system / entry.path().filename());
        std::mt19937 random(1234 + halts);
        std::string rom(0x20000, 0);
        for (char &c : rom) {
            c = (char)(random() & 0xFF);
            if (!halts && (uint8_t)c == 0x76) c = 0;
        }
        std::ofstream(system / "base-snd.rom", std::ios::binary | std::ios::trunc) << rom;
        const fs::path wav = tavrinox("random" + std::to_string(halts), 600, {}, system.string());
        check("header", wav, 600);
    }
}

}  // namespace
