// --record with the real ffmpeg, run as a user runs tavrinox on the demo ROM
// set: frame count, size and colours (ffprobe, ffmpeg's decoder, libpng),
// file names ffmpeg must take as one name, a missing or failing ffmpeg, a
// failed start-up or a stop before the first frame that must leave an older
// recording alone, a stalled ffmpeg, and stop signals that end a windowed run
// like a quit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const std::string game_dir = DEMO_ROMS "/game";
const std::string system_dir = DEMO_ROMS "/system";

std::vector<std::string> tavrinox(std::vector<std::string> extra) {
    std::vector<std::string> args = {TAVRINOX_EXE, "--rom-path", game_dir, "--bios-path", system_dir,
                                     "--rtc", "2024-01-02T03:04:05"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

struct probe {
    int width = 0, height = 0, frames = 0;
};
probe ffprobe(const std::string &path) {
    std::string out;
    EXPECT_EQ(run_tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=width,height,nb_read_frames", "-of", "csv=p=0", path},
                       &out),
              0)
        << path;
    probe p;
    std::sscanf(out.c_str(), "%d,%d,%d", &p.width, &p.height, &p.frames);
    return p;
}

// The video stream's frame rate as ffprobe states it, a fraction "N/D".
std::string frame_rate(const std::string &path) {
    std::string out;
    EXPECT_EQ(run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=r_frame_rate", "-of",
                        "csv=p=0", path},
                       &out),
              0)
        << path;
    return out.substr(0, out.find('\n'));
}

std::vector<uint8_t> read_png_rgb(const std::string &path, int *w, int *h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    *w = (int)image.width;
    *h = (int)image.height;
    return rgb;
}

// The ffmpeg children of a process (from /proc).
std::vector<pid_t> children(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t c;
    while (in >> c) out.push_back(c);
    return out;
}

pid_t process_group(pid_t pid) { return getpgid(pid); }

// Processes whose command line names something in dir: the ffmpeg of a
// recording there, wherever it was reparented.
std::vector<pid_t> processes_naming(const std::string &dir) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (read_file(e.path().string() + "/cmdline").find(dir) != std::string::npos)
            out.push_back((pid_t)std::stoi(name));
    }
    return out;
}

// The bytes a process has read, from its /proc/PID/io ("rchar: N").
long long bytes_read(const std::string &io) {
    const std::string text = read_file(io);
    const size_t at = text.find("rchar: ");
    return at == std::string::npos ? 0 : std::stoll(text.substr(at + 7));
}

bool wait_until(const std::function<bool()> &done, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The exit status, -1 for an abnormal end, or -2 when it was still running
// after timeout_ms (it is then killed).
int wait_exit(child_process &p, int timeout_ms) {
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(p.pid, &status, WNOHANG) == p.pid; }, timeout_ms);
    if (!ended) return -2;
    p.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file's bytes once no process names the folder any more.
std::string settled_file(const std::string &dir, const std::string &path) {
    wait_until([&] { return processes_naming(dir).empty(); }, 5000);
    return read_file(path);
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

struct Record : testing::Test {
    std::string dir;
    void SetUp() override { dir = temp_dir("record"); }
    void TearDown() override {
        // A failing case may leave its ffmpeg behind: it names this folder.
        for (pid_t pid : processes_naming(dir)) kill(pid, SIGKILL);
        fs::remove_all(dir);
    }
};

// Recorded frame j is the frame buffer after frame j ran, as is screenshot j.
TEST_F(Record, ThreeFramesAt640x448MatchTheScreenshotsWithinTheEncodersError) {
    const std::string mp4 = dir + "/out.mp4";
    child_process p(tavrinox({"--headless", "--frames", "3", "--record", mp4, "--screenshot", "0:" + dir + "/0.png",
                              "--screenshot", "1:" + dir + "/1.png", "--screenshot", "2:" + dir + "/2.png"}));
    ASSERT_EQ(p.wait(), 0) << p.err();
    probe info = ffprobe(mp4);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 448);
    EXPECT_EQ(info.frames, 3);
    EXPECT_EQ(frame_rate(mp4), "15625/264");  // 12,000,000 / 202,752 frames a second

    std::string raw;
    ASSERT_EQ(run_tool({"ffmpeg", "-v", "error", "-i", mp4, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &raw), 0);
    const size_t frame_bytes = 640 * 448 * 3;
    ASSERT_EQ(raw.size(), 3 * frame_bytes);
    for (int f = 0; f < 3; f++) {
        int w = 0, h = 0;
        std::vector<uint8_t> png = read_png_rgb(dir + "/" + std::to_string(f) + ".png", &w, &h);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 224);
        const uint8_t *video = (const uint8_t *)raw.data() + f * frame_bytes;
        // Each source pixel is a 2 x 2 block, which is one chroma sample of
        // yuv420p, so the block's mean is compared with the PNG pixel.
        double total = 0;
        int far = 0;
        for (int y = 0; y < 224; y++)
            for (int x = 0; x < 320; x++)
                for (int c = 0; c < 3; c++) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; dy++)
                        for (int dx = 0; dx < 2; dx++) sum += video[((2 * y + dy) * 640 + 2 * x + dx) * 3 + c];
                    double err = std::abs(sum / 4.0 - png[(y * 320 + x) * 3 + c]);
                    total += err;
                    if (err > 40) far++;
                }
        double mean = total / (320 * 224 * 3);
        EXPECT_LT(mean, 4.0) << "frame " << f;
        EXPECT_LT(far, 320 * 224 * 3 / 100) << "frame " << f;
    }
    // A frame of another frame's picture would not match: frames 0 and 2
    // differ in the demo (its frame counter).
    std::string a = read_file(dir + "/0.png"), b = read_file(dir + "/2.png");
    EXPECT_NE(a, b);
}

// A colon would make ffmpeg read the part before it as a protocol ("pipe:"
// its standard output, "file:" another name); "pipe:1" needs an extension
// here for ffmpeg to pick a container.
TEST_F(Record, NamesWithBlanksQuotesDollarsSemicolonsColonsAndALeadingMinusAreOneFileName) {
    const std::vector<std::string> names = {"two words.mp4", "it's \"quoted\".mp4", "$HOME;ls.mp4", "-y.mp4",
                                            "--help.mp4", "12:30.mp4", "2024-01-02T03:04:05.mp4",
                                            "file:x.mp4", "pipe:1.mp4"};
    for (const std::string &name : names) {
        spawn_options in_dir;
        in_dir.cwd = dir;
        child_process p(tavrinox({"--headless", "--frames", "0", "--record", name}), in_dir);
        ASSERT_EQ(p.wait(), 0) << name << "\n" << p.err();
        EXPECT_EQ(p.err().find("warning"), std::string::npos) << p.err();
        EXPECT_EQ(ffprobe(dir + "/" + name).frames, 1) << name;
    }
    std::set<std::string> found;
    for (const auto &e : fs::directory_iterator(dir)) found.insert(e.path().filename().string());
    EXPECT_EQ(found, std::set<std::string>(names.begin(), names.end()));
}

TEST_F(Record, MissingFfmpegIsAStartUpError) {
    spawn_options no_ffmpeg;
    no_ffmpeg.env = {"PATH=" + dir};
    child_process p(tavrinox({"--headless", "--frames", "3", "--record", dir + "/out.mp4"}), no_ffmpeg);
    EXPECT_EQ(p.wait(), 1);
    EXPECT_EQ(p.err(), "error: cannot start ffmpeg for --record\n");
    EXPECT_FALSE(fs::exists(dir + "/out.mp4"));
}

// ffmpeg gone mid-run: one warning, the recording ends, the run does not.
TEST_F(Record, KilledFfmpegStopsTheRecordingAndTheRunGoesOn) {
    child_process p(tavrinox({"--headless", "--record", dir + "/out.mp4"}));
    ASSERT_TRUE(p.wait_for_err("[tavrinox]", 10000)) << p.err();
    std::vector<pid_t> kids;
    for (int i = 0; i < 500 && kids.empty(); i++) {
        kids = children(p.pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(kids.size(), 1u);
    // In a process group of its own, away from the terminal's Ctrl-C.
    EXPECT_EQ(process_group(kids[0]), kids[0]);
    EXPECT_NE(process_group(kids[0]), process_group(p.pid));
    // Its only end of the frame pipe is its standard input: our write end
    // closes on exec, so ffmpeg sees the end of its input when we close it.
    std::string fd_dir = "/proc/" + std::to_string(kids[0]) + "/fd";
    std::string input = fs::read_symlink(fd_dir + "/0").string();
    EXPECT_EQ(input.rfind("pipe:", 0), 0u) << input;
    int ends_of_that_pipe = 0;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(fd_dir, ec))
        if (fs::read_symlink(e.path(), ec).string() == input) ends_of_that_pipe++;
    EXPECT_EQ(ends_of_that_pipe, 1);
    // tavrinox ignores SIGPIPE; ffmpeg does not inherit that.
    std::string status = read_file("/proc/" + std::to_string(kids[0]) + "/status");
    size_t at = status.find("SigIgn:");
    ASSERT_NE(at, std::string::npos);
    unsigned long long ignored = std::stoull(status.substr(at + 7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << std::hex << ignored;
    kill(kids[0], SIGKILL);
    ASSERT_TRUE(p.wait_for_err("warning: recording stopped: ", 10000)) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(p.running()) << p.err();
    kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0);
    std::string err = p.err();
    EXPECT_EQ(count(err, "warning: recording stopped: "), 1u) << err;
    EXPECT_NE(err.find("warning: recording stopped: Broken pipe\n"), std::string::npos) << err;
    EXPECT_NE(err.find("warning: ffmpeg ended by signal 9\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[exec] "), std::string::npos) << err;
}

// ffmpeg finds no container for the name only once it has read a frame.
TEST_F(Record, FfmpegFailingIsAWarningAndTheRunEndsNormally) {
    child_process p(tavrinox({"--headless", "--frames", "3", "--record", dir + "/out.nosuchformat"}));
    EXPECT_EQ(p.wait(), 0);
    std::string err = p.err();
    EXPECT_NE(err.find("warning: ffmpeg exited with status "), std::string::npos) << err;
    EXPECT_NE(err.find("[exec] "), std::string::npos) << err;
}

// A folder ffmpeg could not write in is found before ffmpeg starts, as the
// WAV file's is.
TEST_F(Record, AFolderThatCannotTakeTheRecordingIsAStartUpError) {
    ASSERT_TRUE(std::ofstream(dir + "/plain") << "a file, not a folder");
    fs::create_directory(dir + "/locked");
    fs::permissions(dir + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    struct case_ {
        std::string path, reason;
    };
    std::vector<case_> cases = {{dir + "/no/such/folder/out.mp4", "No such file or directory"},
                                {dir + "/plain/out.mp4", "Not a directory"}};
    if (geteuid() != 0) cases.push_back({dir + "/locked/out.mp4", "Permission denied"});
    else std::fprintf(stderr, "note: as root every folder can be written; the read-only case is left out\n");
    for (const case_ &c : cases) {
        child_process p(tavrinox({"--headless", "--frames", "3", "--record", c.path}));
        EXPECT_EQ(p.wait(), 1) << c.path;
        EXPECT_EQ(p.err(), "error: cannot write " + c.path + ": " + c.reason + "\n");
        EXPECT_FALSE(fs::exists(c.path));
    }
    fs::permissions(dir + "/locked", fs::perms::owner_all);
}

// A start-up that fails after ffmpeg started ends it before it has a frame:
// closing its input would make it write an empty file over an older one.
void expect_failed_start_up_keeps(const std::string &dir, const std::vector<std::string> &args,
                                  const spawn_options &options, const std::string &what) {
    const std::string keep = dir + "/keep.mp4", before = "an earlier recording, byte for byte\n";
    ASSERT_TRUE(std::ofstream(keep) << before);
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--record", keep});
    child_process p(all, options);
    EXPECT_EQ(p.wait(), 1) << what << "\n" << p.err();
    EXPECT_EQ(p.err().find("[tavrinox]"), std::string::npos) << what << "\n" << p.err();
    EXPECT_EQ(p.err().find("warning"), std::string::npos) << what << "\n" << p.err();
    EXPECT_TRUE(processes_naming(dir).empty()) << what << ": ffmpeg outlived tavrinox";
    EXPECT_EQ(settled_file(dir, keep), before) << what;
}

TEST_F(Record, FailedStartUpLeavesAnExistingRecordingAsItWas) {
    spawn_options no_display;
    no_display.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"};
    expect_failed_start_up_keeps(dir, tavrinox({"--headless", "--wav", dir + "/no/such/folder/out.wav"}), {},
                                 "WAV file that cannot be created");
    expect_failed_start_up_keeps(dir, tavrinox({}), no_display, "no display");
}

// An X display that takes connections and never answers: SDL_Init waits on
// it for good. Listens on the abstract socket that Xlib tries first, so no
// file is made; display is ":N", empty when no number was free.
struct mute_display {
    int fd = -1;
    std::string display;
    mute_display() {
        for (int n = 400; n < 500 && display.empty(); n++) {
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (!fs::exists(name) && bind(fd, (sockaddr *)&address, size) == 0 && listen(fd, 8) == 0)
                display = ":" + std::to_string(n);
            else
                close(fd);
        }
    }
    ~mute_display() {
        if (!display.empty()) close(fd);
    }
};

// A stop signal before the first frame, while tavrinox waits to open a FIFO
// named by --wav that nobody reads or waits inside SDL_Init for a display,
// ends the process at once by that signal; ffmpeg is ended first, before
// the end of its input could make it write an empty file over an older one.
TEST_F(Record, StopBeforeTheFirstFrameLeavesAnExistingRecordingAsItWas) {
    mute_display mute;
    ASSERT_FALSE(mute.display.empty()) << "no display number free for a display that never answers";
    const std::string fifo = dir + "/sound.wav";
    struct blocked_case {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char *waits_in;  // the kernel function it sleeps in (/proc/PID/wchan)
    } cases[] = {
        {"opening a FIFO", {"--headless", "--wav", fifo}, {}, "wait_for_partner"},
        {"SDL_Init on a display that never answers", {}, {"DISPLAY=" + mute.display, "WAYLAND_DISPLAY="}, "poll"},
    };
    for (const blocked_case &c : cases) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.what) + ", " + strsignal(sig));
            const std::string keep = dir + "/keep.mp4", before = "an earlier recording, byte for byte\n";
            ASSERT_TRUE(std::ofstream(keep) << before);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--frames", "60", "--record", keep});
            spawn_options options;
            options.env = c.env;
            child_process p(tavrinox(args), options);
            const std::string wchan = "/proc/" + std::to_string(p.pid) + "/wchan";
            ASSERT_TRUE(wait_until([&] { return !children(p.pid).empty(); }, 10000)) << p.err();
            ASSERT_TRUE(wait_until([&] { return read_file(wchan).find(c.waits_in) != std::string::npos; }, 10000))
                << read_file(wchan);

            kill(p.pid, sig);
            const auto sent = std::chrono::steady_clock::now();
            const child_end end = p.wait_for_end(5000);
            const auto took = std::chrono::steady_clock::now() - sent;
            ASSERT_TRUE(end.ended) << p.err();
            EXPECT_LT(took, std::chrono::seconds(1));
            EXPECT_EQ(end.signal, sig) << "status " << end.status << ", signal " << end.signal;
            // Reaped before tavrinox ended, not left to finish on its own.
            EXPECT_TRUE(processes_naming(dir).empty()) << "ffmpeg outlived tavrinox";
            EXPECT_EQ(settled_file(dir, keep), before);
            EXPECT_EQ(p.err(), "");
            fs::remove(fifo);
        }
    }
}

// ffmpeg stopped (SIGSTOP) while tavrinox is blocked writing a frame to it:
// the first stop signal gives the write up and the run ends as usual, every
// output complete; ffmpeg, continued, finishes the frames it took.
TEST_F(Record, StalledFfmpegGivesWayToTheFirstStopSignal) {
    for (int sig : {SIGINT, SIGTERM}) {
        const std::string run = dir + "/" + std::to_string(sig), mp4 = run + ".mp4", wav = run + ".wav",
                          png = run + ".png", misses = run + ".misses";
        child_process p(tavrinox({"--headless", "--record", mp4, "--wav", wav, "--screenshot", "0:" + png,
                                  "--dump-misses", misses}));
        ASSERT_TRUE(p.wait_for_err("[tavrinox] frame 0 -> ", 10000)) << p.err();
        std::vector<pid_t> kids;
        ASSERT_TRUE(wait_until([&] { return !(kids = children(p.pid)).empty(); }, 5000));
        // Whole frames have reached ffmpeg (it has read more than two), so
        // the recording has something to keep however slow the machine is.
        const std::string io = "/proc/" + std::to_string(kids[0]) + "/io";
        ASSERT_TRUE(wait_until([&] { return bytes_read(io) > 2 * 320 * 224 * 4; }, 20000)) << read_file(io);
        ASSERT_EQ(kill(kids[0], SIGSTOP), 0);
        const std::string wchan = "/proc/" + std::to_string(p.pid) + "/wchan";
        ASSERT_TRUE(wait_until([&] { return read_file(wchan).find("pipe_write") != std::string::npos; }, 10000))
            << read_file(wchan);
        kill(p.pid, sig);
        const int status = wait_exit(p, 20000);
        kill(kids[0], SIGCONT);  // lets a left-over ffmpeg end with the test
        ASSERT_EQ(status, 0) << sig << "\n" << p.err();
        const std::string err = p.err();
        EXPECT_EQ(count(err, "warning: recording stopped: "), 1u) << err;
        EXPECT_NE(err.find("warning: recording stopped: ffmpeg took nothing for a second\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("warning: ffmpeg"), std::string::npos) << err;
        EXPECT_NE(err.find("[exec] "), std::string::npos) << err;
        EXPECT_TRUE(processes_naming(dir).empty()) << "ffmpeg outlived tavrinox";

        const std::string header = read_file(wav);
        ASSERT_GE(header.size(), 44u + 4 * 900);
        uint32_t riff_bytes, data_bytes;
        std::memcpy(&riff_bytes, header.data() + 4, 4);
        std::memcpy(&data_bytes, header.data() + 40, 4);
        EXPECT_EQ(data_bytes, header.size() - 44);
        EXPECT_EQ(riff_bytes, header.size() - 8);
        int w = 0, h = 0;
        EXPECT_FALSE(read_png_rgb(png, &w, &h).empty());
        EXPECT_TRUE(fs::exists(misses));
        EXPECT_GE(ffprobe(mp4).frames, 1);
    }
}

// ffmpeg blocked on its own output (a FIFO of the test's that nobody reads)
// cannot finish even when continued: after a stop signal the run still
// ends, ffmpeg killed and reported.
TEST_F(Record, FfmpegThatCannotFinishAfterAStopSignalIsKilledAndTheRunEnds) {
    const std::string ts = dir + "/out.ts", wav = dir + "/out.wav";
    if (mkfifo(ts.c_str(), 0600) != 0) GTEST_SKIP() << "note: no FIFO in " << dir;
    const int reader = open(ts.c_str(), O_RDONLY | O_NONBLOCK);  // opened, never read
    ASSERT_GE(reader, 0);
    child_process p(tavrinox({"--headless", "--record", ts, "--wav", wav}));
    ASSERT_TRUE(p.wait_for_err("[tavrinox]", 10000)) << p.err();
    std::vector<pid_t> kids;
    ASSERT_TRUE(wait_until([&] { return !(kids = children(p.pid)).empty(); }, 5000));
    // ffmpeg blocked on the full FIFO after taking frames, then tavrinox on
    // ffmpeg's input.
    auto writing = [](pid_t pid) {
        return read_file("/proc/" + std::to_string(pid) + "/wchan").find("pipe_write") != std::string::npos;
    };
    ASSERT_TRUE(wait_until([&] { return writing(kids[0]); }, 20000));
    ASSERT_TRUE(wait_until([&] { return writing(p.pid); }, 20000));
    kill(p.pid, SIGINT);
    const int status = wait_exit(p, 30000);
    close(reader);
    ASSERT_EQ(status, 0) << p.err();
    const std::string err = p.err();
    EXPECT_NE(err.find("warning: recording stopped: ffmpeg took nothing for a second\n"), std::string::npos) << err;
    EXPECT_NE(err.find("warning: ffmpeg ended by signal 9\n"), std::string::npos) << err;
    EXPECT_TRUE(processes_naming(dir).empty()) << "ffmpeg outlived tavrinox";
    const std::string header = read_file(wav);
    ASSERT_GE(header.size(), 44u);
    uint32_t data_bytes;
    std::memcpy(&data_bytes, header.data() + 40, 4);
    EXPECT_EQ(data_bytes, header.size() - 44);
}

// With no display SDL would fall back to a window nobody sees: start-up
// fails instead, before the banner.
TEST_F(Record, NoDisplayIsAStartUpError) {
    spawn_options no_display;
    no_display.env = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"};
    child_process p(tavrinox({"--record", dir + "/out.mp4"}), no_display);
    EXPECT_EQ(p.wait(), 1);
    std::string err = p.err();
    EXPECT_NE(err.find("error: SDL_Init: no display (run with --headless to play without a window)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("[tavrinox]"), std::string::npos) << err;
}

struct Windowed : Record {
    x_server x;
    spawn_options options;
    void SetUp() override {
        Record::SetUp();
        ASSERT_TRUE(x.start());
        options.env = {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy", "CV_TIMING=1"};
        options.own_group = true;  // a job of its own, as a shell starts it
    }
    void TearDown() override {
        x.stop();
        Record::TearDown();
    }
};

// Ctrl-C in the terminal reaches the job's process group: tavrinox ends at a
// frame boundary, ffmpeg (in a group of its own) finishes the file, and the
// WAV header is patched. Frames run j means j + 1 recorded frames.
TEST_F(Windowed, InterruptOfTheJobEndsTheRunLikeAQuit) {
    for (int sig : {SIGINT, SIGTERM}) {
        const std::string mp4 = dir + "/run" + std::to_string(sig) + ".mp4", wav = dir + "/run.wav";
        std::vector<std::string> args = tavrinox({"--record", mp4, "--wav", wav, "--scale", "1"});
        child_process p(args, {options.env, "", true});
        ASSERT_TRUE(p.wait_for_err("[tavrinox]", 10000)) << p.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_TRUE(p.running()) << p.err();
        kill(-p.pid, sig);
        EXPECT_EQ(p.wait(), 0) << sig;
        std::string err = p.err();
        EXPECT_EQ(err.find("warning: recording"), std::string::npos) << err;
        EXPECT_EQ(err.find("warning: ffmpeg"), std::string::npos) << err;
        EXPECT_NE(err.find("[exec] "), std::string::npos) << err;
        probe info = ffprobe(mp4);
        EXPECT_EQ(info.width, 640);
        EXPECT_GE(info.frames, 2);
        // Every frame that ran reached the file, and the final one once more.
        size_t at = err.find("[timing] ");
        ASSERT_NE(at, std::string::npos) << err;
        long long clocks = std::stoll(err.substr(at + 9));
        EXPECT_EQ(info.frames, clocks / 202752 + 1) << clocks;

        std::string header = read_file(wav);
        ASSERT_GE(header.size(), 44u);
        uint32_t riff_bytes, data_bytes;
        std::memcpy(&riff_bytes, header.data() + 4, 4);
        std::memcpy(&data_bytes, header.data() + 40, 4);
        EXPECT_EQ(data_bytes, header.size() - 44);
        EXPECT_EQ(riff_bytes, header.size() - 8);
    }
}

// With SDL's X driver loaded: a display that cannot be opened, and a WAV
// file that cannot be created once the window is open.
TEST_F(Windowed, FailedStartUpAfterTheWindowOpenedLeavesAnExistingRecordingAsItWas) {
    spawn_options bad_display = options;
    bad_display.env = {"DISPLAY=:no-such-display", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"};
    expect_failed_start_up_keeps(dir, tavrinox({}), bad_display, "a display that cannot be opened");
    expect_failed_start_up_keeps(dir, tavrinox({"--scale", "1", "--wav", dir + "/no/such/folder/out.wav"}), options,
                                 "WAV file that cannot be created");
}

// Escape in the game's window (titled with the game's title) quits: the
// quitting frame does not run, and the final frame is recorded once more.
TEST_F(Windowed, EscapeInTheWindowQuitsAndTheRecordingHoldsEveryFrame) {
    const std::string mp4 = dir + "/quit.mp4";
    child_process p(tavrinox({"--record", mp4, "--scale", "1"}), options);
    ASSERT_TRUE(p.wait_for_err("[tavrinox]", 10000)) << p.err();
    std::string id;
    spawn_options on_display;
    on_display.env = {"DISPLAY=" + x.display};
    for (int i = 0; i < 100 && id.empty(); i++) {
        run_tool({"xdotool", "search", "--name", "^Duskwarden$"}, &id, on_display);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(id.empty());
    id = id.substr(0, id.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(run_tool({"xdotool", "windowfocus", "--sync", id, "key", "Escape"}, nullptr, on_display), 0);
    EXPECT_EQ(p.wait(), 0);
    std::string err = p.err();
    size_t at = err.find("[timing] ");
    ASSERT_NE(at, std::string::npos) << err;
    long long clocks = std::stoll(err.substr(at + 9));
    EXPECT_GE(clocks / 202752, 1);
    EXPECT_EQ(ffprobe(mp4).frames, clocks / 202752 + 1) << clocks;
}

// A windowed run keeps the machine's pace: the frames a longer run has over
// a shorter one take their time on the wall clock, 59.19 a second. Start-up
// and closing are the same in both runs and drop out of the difference.
TEST_F(Windowed, FramesRunAtTheMachinesRateOnTheWallClock) {
    const int frames[2] = {30, 240};
    double seconds[2];
    for (int i = 0; i < 2; i++) {
        const auto started = std::chrono::steady_clock::now();
        child_process p(tavrinox({"--frames", std::to_string(frames[i]), "--scale", "1"}), options);
        ASSERT_EQ(p.wait(), 0) << p.err();
        seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // Never ahead of the machine's rate; a loaded machine may fall behind
    // it, so the lower bound only says that frames do get run.
    const double rate = (frames[1] - frames[0]) / (seconds[1] - seconds[0]);
    EXPECT_LT(rate, 59.185606 * 1.05) << seconds[0] << " s and " << seconds[1] << " s";
    EXPECT_GT(rate, 59.185606 * 0.5) << seconds[0] << " s and " << seconds[1] << " s";
}

}  // namespace
