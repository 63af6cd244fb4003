// The scripted-input reader and the per-frame merge. The span list lives for
// the whole process, so every script is read in a child process of its own.
#include "main/input_script.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t first_frame_seen = -12;
constexpr int64_t final_frame_seen = 120;

struct script_run {
    int result = 0;
    std::string errors;
    std::vector<input_state> frames;  // first_frame_seen to final_frame_seen
    const input_state &at(int64_t frame) const { return frames.at((size_t)(frame - first_frame_seen)); }
};

// Named after this process, since the test cases may run side by side.
std::string temp_path(const char *name) {
    return testing::TempDir() + "input_script_" + std::to_string(getpid()) + "_" + name;
}

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Reads the script at path in a child, which merges every frame of the seen
// range into a zeroed state (or into start_state) and hands the results back.
// A field of /proc/self/status in kB, or -1.
long long status_kb(const char *field) {
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long long kb = -1;
    const size_t n = std::strlen(field);
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atoll(line + n + 1);
    if (status) std::fclose(status);
    return kb;
}

// With memory_room set, the child fails with status 105 when its peak
// resident memory grows by more than that many bytes while it reads.
script_run run_path(const std::string &path, input_state start_state = {}, long long memory_room = 0) {
    std::string errors_path = temp_path("stderr"), frames_path = temp_path("frames");
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(errors_path.c_str(), "w", stderr)) _exit(100);
        const long long peak_before = status_kb("VmHWM");
        if (memory_room && peak_before < 0) _exit(103);
        int result = input_script_load(path.c_str());
        if (memory_room && (status_kb("VmHWM") - peak_before) * 1024 > memory_room) _exit(105);
        FILE *out = std::fopen(frames_path.c_str(), "wb");
        if (!out) _exit(101);
        for (int64_t j = first_frame_seen; j <= final_frame_seen; j++) {
            input_state state = start_state;
            input_script_merge(j, &state);
            std::fwrite(state.bytes, 1, sizeof state.bytes, out);
        }
        std::fclose(out);
        std::fclose(stderr);
        _exit(result == 0 ? 0 : result == -1 ? 1 : 102);
    }
    int status = 0;
    waitpid(child, &status, 0);
    script_run run;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 105) << "memory grew past the room while reading";
    EXPECT_LE(WEXITSTATUS(status), 1) << "child failed to run: " << WEXITSTATUS(status);
    run.result = WEXITSTATUS(status) == 0 ? 0 : -1;
    run.errors = read_file(errors_path);
    std::string bytes = read_file(frames_path);
    std::remove(errors_path.c_str());
    std::remove(frames_path.c_str());
    for (size_t i = 0; i + INPUT_BYTES <= bytes.size(); i += INPUT_BYTES) {
        input_state s;
        std::memcpy(s.bytes, bytes.data() + i, INPUT_BYTES);
        run.frames.push_back(s);
    }
    EXPECT_EQ(run.frames.size(), (size_t)(final_frame_seen - first_frame_seen + 1));
    return run;
}

std::string script_path;

script_run run_script(const std::string &text, input_state start_state = {}) {
    script_path = temp_path("script.txt");
    std::ofstream(script_path, std::ios::binary) << text;
    script_run run = run_path(script_path, start_state);
    std::remove(script_path.c_str());
    return run;
}

// Frames in which byte index reads the value, as "first-final" runs.
std::string frames_with(const script_run &run, int index, uint8_t value) {
    std::string out;
    for (int64_t j = first_frame_seen; j <= final_frame_seen; j++) {
        if (run.frames.empty() || run.at(j).bytes[index] != value) continue;
        int64_t k = j;
        while (k + 1 <= final_frame_seen && run.at(k + 1).bytes[index] == value) k++;
        out += (out.empty() ? "" : ",") + std::to_string(j) + "-" + std::to_string(k);
        j = k;
    }
    return out;
}

struct accepted_case {
    const char *what;
    std::string script;
    int index;         // byte looked at
    uint8_t value;     // value it must hold...
    const char *runs;  // ...in exactly these frames
};

const accepted_case accepted_cases[] = {
    {"single frame covers six", "10 start\n", INPUT_START, 1, "10-15"},
    {"one-frame range", "100-100 coin\n", INPUT_COIN, 1, "100-100"},
    {"backwards range never matches", "20-10 a\n", INPUT_P1, 0x10, ""},
    {"space after the minus", "10- 20 b\n", INPUT_P1, 0x20, "10-20"},
    {"sign and white space", "  +4 coin2\n", INPUT_COIN2, 1, "4-9"},
    {"negative range", "-10--5 service\n", INPUT_SERVICE, 1, "-10--5"},
    {"negative single frame", "-3 test\n", INPUT_TEST, 1, "-3-2"},
    {"skipped lines", "5\n\n# 7 coin\n   \n7 a # coin\nhello 9 a\n", INPUT_P1, 0x10, "7-12"},
    {"comment keeps nothing", "5\n\n# 7 coin\n   \n7 a # coin\n", INPUT_COIN, 1, ""},
    {"joined names", "0 up+a+start\n", INPUT_P1, 0x11, "0-5"},
    {"joined names, start", "0 up+a+start\n", INPUT_START, 1, "0-5"},
    {"empty pieces skipped", "30 +p2a++p2b+\n", INPUT_P2, 0x30, "30-35"},
    {"only plus signs press nothing", "0 +++\n", INPUT_P1, 0, "-12-120"},
    {"text after the word ignored", "0 a coin\n", INPUT_COIN, 1, ""},
    {"overlap combines", "0-5 a\n3 b\n", INPUT_P1, 0x30, "3-5"},
    {"overlap, first only", "0-5 a\n3 b\n", INPUT_P1, 0x10, "0-2"},
    {"overlap, second only", "0-5 a\n3 b\n", INPUT_P1, 0x20, "6-8"},
    {"number glued to the names", "2start\n", INPUT_START, 1, "2-7"},
    {"crlf line ends", "0 a\r\n1-1 b\r\n", INPUT_P1, 0x30, "1-1"},
    {"no line end at the end of the file", "40-41 p2d", INPUT_P2, 0x80, "40-41"},
    {"select2 has no name", "0 select\n", INPUT_SELECT2, 0, "-12-120"},
    // The whole of a long line is one line: leading space before the word,
    // and a long comment whose tail looks like an entry.
    {"long gap before the word", "3" + std::string(300, ' ') + "start\n", INPUT_START, 1, "3-8"},
    {"long comment stays a comment", "#" + std::string(254, 'x') + "7 coin\n", INPUT_COIN, 1, ""},
};

TEST(input_script, accepted_lines) {
    for (const accepted_case &c : accepted_cases) {
        script_run run = run_script(c.script);
        EXPECT_EQ(run.result, 0) << c.what;
        EXPECT_EQ(run.errors, "") << c.what;
        EXPECT_EQ(frames_with(run, c.index, c.value), c.runs) << c.what;
    }
}

TEST(input_script, names_word_counts_its_first_199_characters) {
    std::string prefix;
    for (int i = 0; i < 97; i++) prefix += "b+";  // 194 characters
    script_run cut = run_script("0 " + prefix + "start2\n");
    EXPECT_EQ(cut.result, 0);
    EXPECT_EQ(frames_with(cut, INPUT_START, 1), "0-5");
    EXPECT_EQ(frames_with(cut, INPUT_START2, 1), "");
    EXPECT_EQ(frames_with(cut, INPUT_P1, 0x20), "0-5");

    script_run broken = run_script("0 " + prefix + "++coin2\n");  // cut to "coi"
    EXPECT_EQ(broken.result, -1);
    EXPECT_EQ(broken.errors, script_path + ":1: unknown button 'coi'\n");
}

TEST(input_script, every_button_name) {
    struct {
        const char *name;
        int index;
        uint8_t value;
    } buttons[] = {
        {"up", INPUT_P1, 0x01},      {"down", INPUT_P1, 0x02},     {"left", INPUT_P1, 0x04},
        {"right", INPUT_P1, 0x08},   {"a", INPUT_P1, 0x10},        {"b", INPUT_P1, 0x20},
        {"c", INPUT_P1, 0x40},       {"d", INPUT_P1, 0x80},        {"p2up", INPUT_P2, 0x01},
        {"p2down", INPUT_P2, 0x02},  {"p2left", INPUT_P2, 0x04},   {"p2right", INPUT_P2, 0x08},
        {"p2a", INPUT_P2, 0x10},     {"p2b", INPUT_P2, 0x20},      {"p2c", INPUT_P2, 0x40},
        {"p2d", INPUT_P2, 0x80},     {"start", INPUT_START, 1},    {"start2", INPUT_START2, 1},
        {"select", INPUT_SELECT, 1}, {"coin", INPUT_COIN, 1},      {"coin2", INPUT_COIN2, 1},
        {"service", INPUT_SERVICE, 1}, {"test", INPUT_TEST, 1},
    };
    ASSERT_EQ(std::size(buttons), std::size(button_table));
    std::string script;
    for (size_t i = 0; i < std::size(buttons); i++)
        script += std::to_string(i * 2) + "-" + std::to_string(i * 2) + " " + buttons[i].name + "\n";
    script_run run = run_script(script);
    ASSERT_EQ(run.result, 0) << run.errors;
    for (size_t i = 0; i < std::size(buttons); i++) {
        input_state expected = {};
        expected.bytes[buttons[i].index] = buttons[i].value;
        EXPECT_EQ(std::memcmp(run.at((int64_t)i * 2).bytes, expected.bytes, INPUT_BYTES), 0) << buttons[i].name;
        EXPECT_EQ(std::memcmp(run.at((int64_t)i * 2 + 1).bytes, input_state{}.bytes, INPUT_BYTES), 0)
            << buttons[i].name;
    }
}

TEST(input_script, merge_only_adds_presses) {
    input_state held = {};
    held.bytes[INPUT_P1] = 0x01;
    held.bytes[INPUT_SELECT2] = 1;
    held.bytes[INPUT_COIN] = 1;
    script_run run = run_script("0 b\n", held);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.at(0).bytes[INPUT_P1], 0x21);
    EXPECT_EQ(run.at(6).bytes[INPUT_P1], 0x01);
    EXPECT_EQ(run.at(0).bytes[INPUT_SELECT2], 1);
    EXPECT_EQ(run.at(0).bytes[INPUT_COIN], 1);
}

struct rejected_case {
    const char *what;
    std::string script;
    int line;
    const char *name;
};

const rejected_case rejected_cases[] = {
    {"range without names", "10-20\n", 1, "-20"},
    {"space before the minus", "10 -20 a\n", 1, "-20"},
    {"case matters", "0 Up\n", 1, "Up"},
    {"one bad piece among good ones", "0 a+jump+b\n", 1, "jump"},
    {"line numbers count skipped lines", "# header\n\n5 a\n7 coin+z\n", 4, "z"},
    // A line longer than any buffer is still one line for the count.
    {"after a long comment", "#" + std::string(400, 'x') + "\n0 bogus\n", 2, "bogus"},
    {"after a long entry", "0 a" + std::string(600, ' ') + "\n1 b\n2 nope\n", 3, "nope"},
};

TEST(input_script, unknown_button_names_file_and_line) {
    for (const rejected_case &c : rejected_cases) {
        script_run run = run_script(c.script);
        EXPECT_EQ(run.result, -1) << c.what;
        EXPECT_EQ(run.errors, script_path + ":" + std::to_string(c.line) + ": unknown button '" + c.name + "'\n")
            << c.what;
    }
}

// Lines of any length are read in bounded memory: the reader's peak memory
// may grow by only a few megabytes while the script holds lines of 16 MB,
// and each long line still counts as one line.
TEST(input_script, huge_lines_in_bounded_memory) {
    const std::string junk(16 << 20, 'x'), gap(16 << 20, ' ');
    script_path = temp_path("script.txt");
    std::ofstream(script_path, std::ios::binary) << "0 a\n" << junk << "\n5" << gap << "coin\n9 start\n";
    script_run run = run_path(script_path, {}, 4 << 20);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(frames_with(run, INPUT_P1, 0x10), "0-5");
    EXPECT_EQ(frames_with(run, INPUT_COIN, 1), "5-10");
    EXPECT_EQ(frames_with(run, INPUT_START, 1), "9-14");

    std::ofstream(script_path, std::ios::binary) << junk << "\n1 a\n" << junk << junk << "\n2 nope\n";
    run = run_path(script_path, {}, 4 << 20);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.errors, script_path + ":4: unknown button 'nope'\n");
    std::remove(script_path.c_str());
}

// A script that opens but cannot be read is an error, not an empty script:
// a folder, and a file whose reads fail (the reader's own memory, unmapped
// at address 0).
TEST(input_script, read_errors_are_errors) {
    std::string folder = temp_path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    struct {
        std::string path;
        const char *why;
    } cases[] = {{folder, std::strerror(EISDIR)}, {"/proc/self/mem", std::strerror(EIO)}};
    for (auto &c : cases) {
        script_run run = run_path(c.path);
        EXPECT_EQ(run.result, -1) << c.path;
        EXPECT_EQ(run.errors, "error: cannot read " + c.path + ": " + c.why + "\n");
    }
    rmdir(folder.c_str());
}

TEST(input_script, cannot_open) {
    std::string missing = temp_path("no_such_dir") + "/script.txt";
    script_run run = run_path(missing);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.errors, "error: cannot open " + missing + ": " + std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_EQ(frames_with(run, INPUT_P1, 0), "-12-120");
}

}  // namespace
