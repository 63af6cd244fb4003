// WAV file: the header and samples as an independent reader sees them, a
// write that fails part-way, a header that cannot count any more, and an
// output that cannot be rewound.
#include "frontend/frontend.h"
#include "frontend/wav_file.h"
#include "sound/sound.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string temp_path(const char *name) {
    return std::string(::testing::TempDir()) + "/wav_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

uint32_t le32(const std::vector<uint8_t> &d, size_t at) {
    return (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
}

// Frames whose samples use both bytes and both signs.
std::vector<stereo_frame> ramp(size_t count, int seed) {
    std::vector<stereo_frame> f(count);
    for (size_t i = 0; i < count; i++) {
        f[i].left = (int16_t)(i * 97 + seed * 1000 - 32768);
        f[i].right = (int16_t)(32767 - i * 131 - seed);
    }
    return f;
}

TEST(WavFile, IndependentReaderSeesEverySampleOfTheRun) {
    std::string path = temp_path("run.wav");
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<stereo_frame> all;
    for (int frame = 0; frame < 5; frame++) {
        std::vector<stereo_frame> f = ramp(frame % 2 ? 939 : 938, frame);
        wav_append(f.data(), f.size());
        all.insert(all.end(), f.begin(), f.end());
    }
    wav_append(nullptr, 0);
    wav_close();

    std::vector<uint8_t> d = read_file(path);
    ASSERT_EQ(d.size(), 44 + 4 * all.size());
    EXPECT_EQ(le32(d, 4), 36 + 4 * all.size());
    EXPECT_EQ(le32(d, 40), 4 * all.size());
    for (size_t i = 0; i < all.size(); i++) {
        ASSERT_EQ((int16_t)(d[44 + 4 * i] | d[45 + 4 * i] << 8), all[i].left) << i;
        ASSERT_EQ((int16_t)(d[46 + 4 * i] | d[47 + 4 * i] << 8), all[i].right) << i;
    }
#ifdef PYTHON3
    // Python's wave module checks the chunk layout on its own.
    std::string cmd = std::string(PYTHON3) +
                      " -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\" " + path;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(std::string(line), "2 2 55555 " + std::to_string(all.size()) + "\n");
#endif
    std::remove(path.c_str());
}

TEST(WavFile, UnwritablePlacesFailTheOpen) {
    const struct {
        const char *path;
        int error;  // why the open fails: the folder is missing, the device full
    } cases[] = {{"/nonexistent-folder/x.wav", ENOENT}, {"/dev/full", ENOSPC}};
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(wav_open(c.path), -1) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "error: cannot write " + std::string(c.path) + ": " + std::strerror(c.error) + "\n");
    }
    wav_close();  // nothing open: nothing happens
}

// A file size limit makes the disk refuse part-way through a frame's
// samples, as a full disk does.
TEST(WavFile, FailedWriteStopsOutputAndTheHeaderCountsWhatArrived) {
    std::string path = temp_path("full.wav");
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<stereo_frame> f = ramp(938, 1);
    wav_append(f.data(), f.size());

    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 44 + 3752 + 1001;  // not on a frame boundary
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    wav_append(f.data(), f.size());
    wav_append(f.data(), f.size());
    std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old);
    wav_append(f.data(), f.size());  // stays stopped once the disk has refused
    wav_close();

    EXPECT_EQ(err, "warning: cannot write " + path + ": File too large\n");
    std::vector<uint8_t> d = read_file(path);
    ASSERT_EQ(d.size(), 44u + 3752 + 1001);
    EXPECT_EQ(le32(d, 40), 3752u + 1001);
    EXPECT_EQ(le32(d, 4), 36u + 3752 + 1001);
    std::remove(path.c_str());
}

// /dev/null takes everything and can be rewound, so the header limit is
// reached without writing 4 GiB anywhere.
TEST(WavFile, StopsAppendingBeforeTheHeaderSizesWouldWrap) {
    ASSERT_EQ(wav_open("/dev/null"), 0);
    const uint64_t limit_frames = WAV_MAX_DATA_BYTES / 4;
    static_assert(WAV_MAX_DATA_BYTES + 36ull <= UINT32_MAX && WAV_MAX_DATA_BYTES + 40ull > UINT32_MAX);
    std::vector<stereo_frame> big(1u << 24);
    testing::internal::CaptureStderr();
    uint64_t sent = 0;
    while (sent + big.size() <= limit_frames) {
        wav_append(big.data(), big.size());
        sent += big.size();
    }
    wav_append(big.data(), limit_frames - sent);  // exactly full: still fine
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    wav_append(big.data(), 1);
    wav_append(big.data(), 1);
    wav_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: /dev/null is full: a WAV header cannot count more sound; the rest is not written\n");
}

TEST(WavFile, PipeKeepsTheOpeningHeaderWithoutAFailure) {
    std::string path = temp_path("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::vector<uint8_t> got;
    std::thread reader([&] { got = read_file(path); });
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<stereo_frame> f = ramp(938, 2);
    testing::internal::CaptureStderr();
    wav_append(f.data(), f.size());
    wav_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    reader.join();
    ASSERT_EQ(got.size(), 44u + 3752);
    EXPECT_EQ(le32(got, 4), 36u);
    EXPECT_EQ(le32(got, 40), 0u);
    std::remove(path.c_str());
}

}  // namespace
