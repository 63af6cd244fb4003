// WAV file: the header and samples as an independent reader sees them, a
// write that fails part-way, a header that cannot count any more, and an
// output that cannot be rewound.
#include "frontend/frontend.h"
#include "frontend/frontend_internal.h"
#include "sound/sound.h"
#include "support/support.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <fcntl.h>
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
    std::string line;
    EXPECT_EQ(run_tool({PYTHON3, "-c",
                        "import wave,sys; w=wave.open(sys.argv[1]); "
                        "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())",
                        path},
                       &line),
              0);
    EXPECT_EQ(line, "2 2 55555 " + std::to_string(all.size()) + "\n");
#endif
    std::remove(path.c_str());
}

// Every field of the 44-byte header after a short run, against the
// format's table; readers that ignore the byte rate or the block align
// would not notice a wrong one.
TEST(WavFile, HeaderHoldsEveryFieldOfTheFormat) {
    const std::string path = temp_path("header.wav");
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<stereo_frame> f = ramp(939, 3);
    wav_append(f.data(), 938);
    wav_append(f.data(), 939);
    wav_close();
    const uint32_t data_bytes = 4 * (938 + 939);
    const struct {
        size_t offset, size;
        const char *text;  // or, when null, the little-endian number
        uint32_t number;
    } fields[] = {
        {0, 4, "RIFF", 0},  {4, 4, nullptr, 36 + data_bytes}, {8, 4, "WAVE", 0},    {12, 4, "fmt ", 0},
        {16, 4, nullptr, 16}, {20, 2, nullptr, 1},              {22, 2, nullptr, 2},  {24, 4, nullptr, 55555},
        {28, 4, nullptr, 222220}, {32, 2, nullptr, 4},          {34, 2, nullptr, 16}, {36, 4, "data", 0},
        {40, 4, nullptr, data_bytes},
    };
    std::vector<uint8_t> want;
    for (const auto &field : fields) {
        ASSERT_EQ(field.offset, want.size());
        for (size_t i = 0; i < field.size; i++)
            want.push_back(field.text ? (uint8_t)field.text[i] : (uint8_t)(field.number >> (8 * i)));
    }
    ASSERT_EQ(want.size(), 44u);
    const std::vector<uint8_t> d = read_file(path);
    ASSERT_EQ(d.size(), 44 + data_bytes);
    EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + 44), want);
    std::remove(path.c_str());
}

// Between opening and closing, the header on disk keeps up with the sound,
// so a run that never closes the file (killed, crashed) leaves a readable
// WAV short of at most its last second.
TEST(WavFile, HeaderKeepsUpWithTheSoundWhileTheFileIsOpen) {
    const size_t second = 55555 * 4;
    std::string path = temp_path("growing.wav");
    ASSERT_EQ(wav_open(path.c_str()), 0);
    std::vector<stereo_frame> f = ramp(939, 3);
    size_t appended = 0, rewrites = 0;
    uint32_t last = 0;
    while (appended < 3 * second) {
        wav_append(f.data(), f.size());
        appended += 4 * f.size();
        std::vector<uint8_t> d = read_file(path);
        ASSERT_EQ(d.size(), 44 + appended);
        const uint32_t data = le32(d, 40);
        ASSERT_EQ(le32(d, 4), 36 + data);
        ASSERT_LE(data, appended);
        ASSERT_LT(appended - data, second) << appended;
        if (data != last) rewrites++;
        last = data;
    }
    // Rewritten a few times a second of sound, not on every frame.
    EXPECT_GE(rewrites, 3u);
    EXPECT_LE(rewrites, 12u);
    wav_close();
    std::vector<uint8_t> d = read_file(path);
    EXPECT_EQ(le32(d, 40), appended);
    std::remove(path.c_str());
}

TEST(WavFile, UnwritablePlacesFailTheOpen) {
    const std::string dir = temp_dir("wav-full"), full = make_full_device(dir);
    // Why each open fails: the folder is missing, the device is full.
    std::vector<std::pair<std::string, int>> cases = {{"/nonexistent-folder/x.wav", ENOENT}};
    if (!full.empty()) cases.push_back({full, ENOSPC});
    for (const auto &[path, error] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(wav_open(path.c_str()), -1) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "error: cannot write " + path + ": " + std::strerror(error) + "\n");
    }
    wav_close();  // nothing open: nothing happens
    std::filesystem::remove_all(dir);
    if (full.empty()) GTEST_SKIP() << "no device node of the test's own can be made here; the full-device case did not run";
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

// A FIFO whose reader throws the bytes away takes any amount and stores
// nothing, so the header limit is reached without writing 4 GiB anywhere;
// the reader's count is what reached the output. An append is refused
// whole when it does not fit, also when part of it would.
TEST(WavFile, StopsAppendingBeforeTheHeaderSizesWouldWrap) {
    const uint64_t limit_frames = WAV_MAX_DATA_BYTES / 4;
    static_assert(WAV_MAX_DATA_BYTES + 36ull <= UINT32_MAX && WAV_MAX_DATA_BYTES + 40ull > UINT32_MAX);
    const struct {
        uint64_t fill;                  // frames appended first, without a warning
        std::vector<uint64_t> appends;  // then these, the first refused
    } cases[] = {
        {limit_frames, {1, 1}},  // exactly full, then past it
        {limit_frames - 1, {2}},  // one frame short: two only partly fit
    };
    std::vector<stereo_frame> big(1u << 24);
    for (const auto &c : cases) {
        SCOPED_TRACE("filled with " + std::to_string(c.fill) + " frames");
        const std::string dir = temp_dir("wav-limit"), path = dir + "/fifo";
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        uint64_t received = 0;
        std::thread reader([&] {
            const int fd = open(path.c_str(), O_RDONLY);
            if (fd < 0) return;
            fcntl(fd, F_SETPIPE_SZ, 1 << 20);
            std::vector<char> buffer(1 << 20);
            ssize_t n;
            while ((n = read(fd, buffer.data(), buffer.size())) > 0 || (n < 0 && errno == EINTR))
                if (n > 0) received += (uint64_t)n;
            close(fd);
        });
        ASSERT_EQ(wav_open(path.c_str()), 0);
        testing::internal::CaptureStderr();
        uint64_t sent = 0;
        while (sent + big.size() <= c.fill) {
            wav_append(big.data(), big.size());
            sent += big.size();
        }
        wav_append(big.data(), c.fill - sent);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        testing::internal::CaptureStderr();
        for (uint64_t n : c.appends) wav_append(big.data(), n);
        wav_close();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "warning: " + path + " is full: a WAV header cannot count more sound; the rest is not written\n");
        reader.join();
        EXPECT_EQ(received, 44 + 4 * c.fill);
        std::filesystem::remove_all(dir);
    }
}

// An output that cannot be rewound keeps the header it was opened with, for
// one frame and for several seconds (where a file's header is rewritten as
// it grows), without a warning and without anything put into the stream.
TEST(WavFile, PipeKeepsTheOpeningHeaderWithoutAFailure) {
    for (int frames : {1, 180}) {
        SCOPED_TRACE(frames);
        std::string path = temp_path("pipe");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        std::vector<uint8_t> got;
        std::thread reader([&] { got = read_file(path); });
        ASSERT_EQ(wav_open(path.c_str()), 0);
        std::vector<stereo_frame> f = ramp(939, 4);
        testing::internal::CaptureStderr();
        for (int frame = 0; frame < frames; frame++) wav_append(f.data(), f.size());
        wav_close();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        reader.join();
        ASSERT_EQ(got.size(), 44u + frames * 3756);
        EXPECT_EQ(le32(got, 4), 36u);
        EXPECT_EQ(le32(got, 40), 0u);
        for (size_t i = 0; i < size_t(frames) * 939; i++)
            ASSERT_EQ((int16_t)(got[44 + 4 * i] | got[45 + 4 * i] << 8), f[i % 939].left) << i;
        std::remove(path.c_str());
    }
}

}  // namespace
