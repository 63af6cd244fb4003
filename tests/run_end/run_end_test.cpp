// How a headless run on the demo ROM set ends when its surroundings fail
// it: standard descriptors closed by the caller, a file-size limit, a
// hangup, and an abrupt kill. Each checks what the run leaves behind: the
// WAV file as its header and Python's wave module see it, the screenshot,
// the missed-entry list and no temporaries.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const std::string game_dir = DEMO_ROMS "/game";
const std::string system_dir = DEMO_ROMS "/system";
constexpr size_t SECOND_OF_SOUND = 55555 * 4;  // bytes

std::vector<std::string> tavrinox(const std::vector<std::string> &extra) {
    std::vector<std::string> args = {TAVRINOX_EXE, "--rom-path", game_dir, "--bios-path", system_dir, "--headless"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// tavrinox started through the wrapper, which first applies settings such
// as {"--fsize", "N"} or {"--close", "2"}.
std::vector<std::string> wrapped(const std::vector<std::string> &settings, const std::vector<std::string> &extra) {
    std::vector<std::string> args = {EXEC_WITH};
    args.insert(args.end(), settings.begin(), settings.end());
    args.push_back("--");
    std::vector<std::string> run = tavrinox(extra);
    args.insert(args.end(), run.begin(), run.end());
    return args;
}

uint32_t le32(const std::string &d, size_t at) {
    return (uint32_t)(uint8_t)d[at] | (uint32_t)(uint8_t)d[at + 1] << 8 | (uint32_t)(uint8_t)d[at + 2] << 16 |
           (uint32_t)(uint8_t)d[at + 3] << 24;
}

struct wav_state {
    size_t samples = 0;  // bytes behind the 44-byte header
    uint32_t riff = 0, data = 0;
};

wav_state read_wav(const std::string &path) {
    std::string d = read_file(path);
    wav_state w;
    EXPECT_GE(d.size(), 44u) << path;
    if (d.size() < 44) return w;
    EXPECT_EQ(d.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(d.compare(36, 4, "data"), 0);
    w.samples = d.size() - 44;
    w.riff = le32(d, 4);
    w.data = le32(d, 40);
    return w;
}

// The frame count Python's wave module reads from the header; -1 when it
// cannot read the file (or there is no Python).
long python_frames(const std::string &path) {
#ifdef PYTHON3
    std::string out;
    if (run_tool({PYTHON3, "-c", "import sys, wave; print(wave.open(sys.argv[1]).getnframes())", path}, &out) != 0)
        return -1;
    return std::stol(out);
#else
    (void)path;
    return -1;
#endif
}

// A WAV closed properly: the header counts exactly the samples that follow.
void expect_complete_wav(const std::string &path) {
    wav_state w = read_wav(path);
    EXPECT_GT(w.samples, 0u);
    EXPECT_EQ(w.samples % 4, 0u);
    EXPECT_EQ(w.data, w.samples);
    EXPECT_EQ(w.riff, w.samples + 36);
#ifdef PYTHON3
    EXPECT_EQ(python_frames(path), (long)(w.samples / 4));
#endif
}

bool wait_for_size(const std::string &path, uintmax_t bytes, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        std::error_code ec;
        if (fs::file_size(path, ec) >= bytes && !ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

void write_text(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

struct RunEnd : testing::Test {
    std::string dir, wav, shot, misses;
    void SetUp() override {
        dir = temp_dir("run-end");
        wav = dir + "/out.wav";
        shot = dir + "/shot.png";
        misses = dir + "/misses.txt";
    }
    void TearDown() override { fs::remove_all(dir); }
};

// "2>&-" and the like: a file opened later must not take the closed
// descriptor's number, or the status lines would land inside it.
TEST_F(RunEnd, ClosedStandardDescriptorsDoNotTurnOutputsIntoLogs) {
    const std::vector<std::vector<std::string>> cases = {
        {"--close", "2"}, {"--close", "1"}, {"--close", "0"}, {"--close", "0", "--close", "1", "--close", "2"}};
    for (const std::vector<std::string> &closed : cases) {
        SCOPED_TRACE(testing::PrintToString(closed));
        child_process p(wrapped(closed, {"--frames", "30", "--wav", wav, "--screenshot", "3:" + shot,
                                         "--dump-misses", misses}));
        ASSERT_GT(p.pid, 0);
        EXPECT_EQ(p.wait(), 0);
        expect_complete_wav(wav);
        for (const std::string &path : {wav, shot, misses}) {
            std::string bytes = read_file(path);
            EXPECT_EQ(bytes.find("[tavrinox]"), std::string::npos) << path;
            EXPECT_EQ(bytes.find("[exec]"), std::string::npos) << path;
        }
        EXPECT_EQ(read_file(shot).compare(0, 4, "\x89PNG"), 0);
        EXPECT_EQ(read_file(misses), "");
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"out.wav", "shot.png", "misses.txt"}));
        fs::remove(wav);
        fs::remove(shot);
        fs::remove(misses);
    }
}

// "ulimit -f": writes past the limit fail like writes to a full disk, and
// the run takes its failed-write paths to a normal end.
TEST_F(RunEnd, FileSizeLimitFailsWritesInsteadOfEndingTheRun) {
    const size_t limit = 100000;  // less than a screenshot, reached by the WAV in frame 27
    write_text(shot, "older picture");
    write_text(misses, "C00400\n");
    child_process p(wrapped({"--fsize", std::to_string(limit)},
                            {"--frames", "60", "--wav", wav, "--screenshot", "2:" + shot, "--dump-misses", misses}));
    ASSERT_GT(p.pid, 0);
    EXPECT_EQ(p.wait(), 0) << p.err();
    std::string err = p.err();
    EXPECT_EQ(count(err, "warning: cannot write " + wav + ": File too large\n"), 1u) << err;
    EXPECT_EQ(count(err, "error: cannot write " + shot), 1u) << err;
    EXPECT_NE(err.find("[exec] 0 new entry points; " + misses + " now lists 1\n"), std::string::npos) << err;

    wav_state w = read_wav(wav);
    EXPECT_EQ(w.samples + 44, limit);
    EXPECT_EQ(w.data, w.samples);
    EXPECT_EQ(w.riff, w.samples + 36);
    EXPECT_EQ(read_file(shot), "older picture");
    EXPECT_EQ(read_file(misses), "C00400\n");
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"out.wav", "shot.png", "misses.txt"}));
}

// A closed terminal sends SIGHUP: the run ends at a frame boundary like a
// Ctrl-C or a kill, with every output closed properly.
TEST_F(RunEnd, HangupEndsTheRunLikeTheOtherStopSignals) {
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        write_text(misses, "C00400\n");
        child_process p(tavrinox({"--wav", wav, "--screenshot", "1:" + shot, "--dump-misses", misses}));
        ASSERT_TRUE(p.wait_for_err("[tavrinox] frame 1 -> ", 20000)) << p.err();
        ASSERT_TRUE(wait_for_size(wav, 44 + SECOND_OF_SOUND, 20000));
        ASSERT_TRUE(p.running()) << p.err();
        kill(p.pid, sig);
        EXPECT_EQ(p.wait(), 0);
        std::string err = p.err();
        EXPECT_NE(err.find("[exec] 0 new entry points; " + misses + " now lists 1\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("warning"), std::string::npos) << err;
        expect_complete_wav(wav);
        EXPECT_EQ(read_file(misses), "C00400\n");
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"out.wav", "shot.png", "misses.txt"}));
        fs::remove(wav);
        fs::remove(shot);
    }
}

// A second Ctrl-C or kill while the run is held in its shutdown ends the
// process at once, by that signal, in case the shutdown never finishes. A
// closed terminal often sends SIGHUP twice (the kernel to the foreground
// job, the shell to its jobs): the second only asks again, and the run ends
// cleanly. The run is held by a lock on the missed-entry list meanwhile, so
// the second signal surely comes after the first was taken.
TEST_F(RunEnd, RepeatedStopSignalInTheShutdownEndsTheProcessUnlessItIsAHangup) {
    struct repeat_case {
        int signal;
        bool ends_at_once;
    };
    for (const repeat_case c : {repeat_case{SIGHUP, false}, repeat_case{SIGINT, true}, repeat_case{SIGTERM, true}}) {
        SCOPED_TRACE(strsignal(c.signal));
        write_text(misses, "C00400\n");
        const int lock = open(misses.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        child_process p(tavrinox({"--wav", wav, "--dump-misses", misses}));
        ASSERT_TRUE(wait_for_size(wav, 44 + SECOND_OF_SOUND, 20000)) << p.err();
        kill(p.pid, c.signal);
        ASSERT_TRUE(p.wait_for_err("[exec] native blocks", 20000)) << p.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(p.pid, c.signal);
        if (c.ends_at_once) {
            // Still under the lock, so nothing but the signal can end it.
            const child_end end = p.wait_for_end(10000);
            if (!end.ended) kill(p.pid, SIGKILL);  // before the lock goes, so that it writes nothing
            close(lock);
            EXPECT_TRUE(end.ended) << "still running after the second signal\n" << p.err();
            EXPECT_EQ(end.signal, c.signal) << strsignal(end.signal) << "\n" << p.err();
            EXPECT_EQ(end.status, -1);
            EXPECT_EQ(p.err().find(" now lists "), std::string::npos) << p.err();
            EXPECT_EQ(read_file(misses), "C00400\n");
        } else {
            const child_end end = p.wait_for_end(100);
            EXPECT_FALSE(end.ended) << "ended by signal " << end.signal << "\n" << p.err();
            close(lock);
            EXPECT_EQ(end.ended ? end.status : p.wait(), 0) << p.err();
            EXPECT_NE(p.err().find(" now lists 1\n"), std::string::npos) << p.err();
            EXPECT_EQ(read_file(misses), "C00400\n");
            expect_complete_wav(wav);
        }
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"out.wav", "misses.txt"}));
        fs::remove(wav);
    }
}

// Under nohup the hangup is ignored and the run goes on until something
// else ends it.
TEST_F(RunEnd, NohupIgnoresHangup) {
    child_process p(wrapped({"--ignore", std::to_string(SIGHUP)}, {"--wav", wav}));
    ASSERT_TRUE(wait_for_size(wav, 44 + SECOND_OF_SOUND, 20000)) << p.err();
    kill(p.pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(p.running()) << p.err();
    kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0) << p.err();
    expect_complete_wav(wav);
}

// A kill that no handler sees (SIGKILL here; a second Ctrl-C or a power
// cut alike): the header was kept current as the sound was written, so
// it misses at most the last second of what the file holds.
TEST_F(RunEnd, AbruptEndLeavesAWavHeaderAtMostOneSecondBehind) {
    for (size_t seconds : {3u, 5u}) {
        SCOPED_TRACE(seconds);
        child_process p(tavrinox({"--wav", wav}));
        ASSERT_TRUE(wait_for_size(wav, 44 + seconds * SECOND_OF_SOUND, 20000)) << p.err();
        kill(p.pid, SIGKILL);
        EXPECT_EQ(p.wait(), -1);
        wav_state w = read_wav(wav);
        EXPECT_GE(w.samples, seconds * SECOND_OF_SOUND);
        EXPECT_EQ(w.data % 4, 0u);
        EXPECT_LE(w.data, w.samples);
        EXPECT_LE(w.samples - w.data, SECOND_OF_SOUND) << w.samples << " " << w.data;
        EXPECT_EQ(w.riff, w.data + 36);
#ifdef PYTHON3
        EXPECT_EQ(python_frames(wav), (long)(w.data / 4));
#endif
        fs::remove(wav);
    }
}

// ffmpeg gets the signals the run ignores back at their defaults: under a
// file-size limit it stops as it always has instead of writing on.
TEST(RunEndFfmpeg, RecorderChildDoesNotInheritTheIgnoredSignals) {
    std::string dir = temp_dir("run-end-ffmpeg");
    child_process p(tavrinox({"--record", dir + "/out.mp4"}));
    ASSERT_TRUE(p.wait_for_err("[tavrinox]", 20000)) << p.err();
    std::ifstream in("/proc/" + std::to_string(p.pid) + "/task/" + std::to_string(p.pid) + "/children");
    pid_t ffmpeg = -1;
    in >> ffmpeg;
    ASSERT_GT(ffmpeg, 0);
    std::string status = read_file("/proc/" + std::to_string(ffmpeg) + "/status");
    size_t at = status.find("SigIgn:");
    ASSERT_NE(at, std::string::npos);
    unsigned long long ignored = std::stoull(status.substr(at + 7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << std::hex << ignored;
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << std::hex << ignored;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0) << p.err();
    fs::remove_all(dir);
}

}  // namespace
