// Helpers of the front-end tests: an Xvfb server of the test's own, child
// processes with their standard error in a file, and tools run to the end.
#pragma once
#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

// An Xvfb server on a display number it picked itself (-displayfd).
struct x_server {
    pid_t pid = -1;
    std::string display;  // ":N"
    bool start();
    void stop();
    ~x_server() { stop(); }
};

struct spawn_options {
    std::vector<std::string> env;  // NAME=VALUE added to (or replacing in) the environment
    std::string cwd;               // empty: the test's own
    bool own_group = false;        // a process group of its own, as a shell job gets
};

// A started program whose standard error goes to a file.
struct child_process {
    pid_t pid = -1;
    std::string err_path;
    child_process(const std::vector<std::string> &args, const spawn_options &options = {});
    ~child_process();
    int wait();  // the exit status, or -1 when it did not exit normally
    bool running();
    std::string err() const;
    // Polls standard error until it holds text; false after timeout_ms.
    bool wait_for_err(const std::string &text, int timeout_ms);
};

// Runs a tool to its end; its exit status (-1 abnormal) and standard output.
int run_tool(const std::vector<std::string> &args, std::string *out = nullptr,
             const spawn_options &options = {});

std::string read_file(const std::string &path);
std::string temp_dir(const std::string &tag);  // a new empty folder

struct rgb_image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
};
// Reads an xwd dump of a 24-bit TrueColor window.
bool read_xwd(const std::string &path, rgb_image *image);
