/*
 * Starts programs for the tests with posix_spawn and gathers their results: exit status, standard
 * output through a pipe, standard error through a file. The X server, the long-running children
 * and the run-to-the-end tools all go through spawn(), which gives them /dev/null as input and a
 * merged environment. A child's status can be collected just once, so wait() and stop() set pid to
 * -1 afterwards. The xwd reader at the end turns a window dump into plain 0xRRGGBB pixels.
 */
#include "support.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace {

// The comparison includes the '=', so an extra "PATH=/x" drops "PATH=/usr/bin" but keeps
// "PATHEXT=1". Extras go at the end.
std::vector<std::string> merged_env(const std::vector<std::string> &extra) {
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string s = *e;
        bool replaced = false;
        for (const std::string &x : extra)
            if (s.compare(0, s.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
        if (!replaced) env.push_back(s);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Returns -1 when the program can't be started. argv and envp point into the strings of a and env,
// so those vectors must stay unchanged until the spawn call is done. File actions run in the order
// added: err_file is opened before the change of folder, so a relative path would count from the
// test's folder, not from cwd.
pid_t spawn(const std::vector<std::string> &args, const spawn_options &options, int out_fd, const char *err_file) {
    std::vector<std::string> a = args, env = merged_env(options.env);
    std::vector<char *> argv, envp;
    for (std::string &s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string &s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 loses close-on-exec, so a child given a close-on-exec pipe keeps it as
    // descriptor 1 alone.
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    if (err_file) posix_spawn_file_actions_addopen(&actions, 2, err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options.own_group) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means the child's own pid becomes the group's id, so kill(-pid, sig) reaches the
        // whole job.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid = -1;
    // An absolute program path is run as it is, whatever PATH the child gets.
    if (posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Shared by the error files and temp_dir(); together with the process id it keeps names apart
// within a run and between parallel runs.
int counter;

}  // namespace

bool x_server::start() {
    int ends[2];
    if (pipe(ends) != 0) return false;
    spawn_options options;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"};
    // Only the read end closes on exec: the server must inherit the write end under the number
    // passed to -displayfd.
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    pid = spawn(args, options, -1, "/dev/null");
    // With our copy closed, a server that dies early gives an end of file at once instead of a 10
    // second wait.
    close(ends[1]);
    std::string number;
    pollfd p{ends[0], POLLIN, 0};
    // The number may come in pieces, and only the newline shows it is complete.
    while (pid > 0 && number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        char buffer[32];
        ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, (size_t)n);
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos) {
        stop();
        return false;
    }
    display = ":" + number.substr(0, number.find('\n'));
    return true;
}

void x_server::stop() {
    // Makes a second call harmless, as when the destructor follows an explicit stop().
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

child_process::child_process(const std::vector<std::string> &args, const spawn_options &options) {
    err_path = (std::filesystem::temp_directory_path() /
                ("tavrinox-fe-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".err"))
                   .string();
    pid = spawn(args, options, -1, err_path.c_str());
}

child_process::~child_process() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove(err_path);
}

int child_process::wait() {
    int status = wait_status(pid);
    pid = -1;
    return status;
}

bool child_process::running() {
    if (pid <= 0) return false;
    int status;
    return waitpid(pid, &status, WNOHANG) == 0;
}

std::string child_process::err() const { return read_file(err_path); }

bool child_process::wait_for_err(const std::string &text, int timeout_ms) {
    // Only the sleeps are counted, so reading the file makes the real wait somewhat longer than
    // timeout_ms.
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        if (err().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return err().find(text) != std::string::npos;
}

int run_tool(const std::vector<std::string> &args, std::string *out, const spawn_options &options) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    pid_t pid = spawn(args, options, ends[1], nullptr);
    // Must come before the read loop, which would otherwise never see the end of the output.
    // Reading precedes waiting because a child blocked on a full pipe would not exit.
    close(ends[1]);
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)n);
    close(ends[0]);
    if (out) *out = text;
    return pid > 0 ? wait_status(pid) : -1;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string temp_dir(const std::string &tag) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tavrinox-fe-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

bool read_xwd(const std::string &path, rgb_image *image) {
    std::string data = read_file(path);
    // Header fields are 32-bit big-endian words; the size check below covers fields 0 to 24.
    auto field = [&](int i) -> uint32_t {
        const unsigned char *p = (const unsigned char *)data.data() + 4 * i;
        return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    if (data.size() < 100) return false;
    uint32_t header_size = field(0), width = field(4), height = field(5), byte_order = field(7);
    uint32_t bits_per_pixel = field(11), bytes_per_line = field(12), ncolors = field(19);
    uint32_t red_mask = field(14), green_mask = field(15), blue_mask = field(16);
    if (bits_per_pixel != 32 || red_mask != 0xFF0000 || green_mask != 0xFF00 || blue_mask != 0xFF) return false;
    // The colour map, 12 bytes an entry, lies between header and pixels: a 120-byte header with
    // 256 colours puts the pixels at 3192.
    size_t offset = header_size + ncolors * 12;
    if (data.size() < offset + (size_t)bytes_per_line * height) return false;
    image->width = (int)width;
    image->height = (int)height;
    image->pixels.resize((size_t)width * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const unsigned char *p = (const unsigned char *)data.data() + offset + y * bytes_per_line + x * 4;
            // Order 0 is least significant byte first: bytes 33 22 11 00 give 0x112233, as 00 11
            // 22 33 do in the other order.
            uint32_t v = byte_order == 0 ? (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24
                                         : (uint32_t)p[3] | p[2] << 8 | p[1] << 16 | (uint32_t)p[0] << 24;
            image->pixels[(size_t)y * width + x] = v & 0xFFFFFF;
        }
    return true;
}
