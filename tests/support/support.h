// Helpers every test group may use: programs started with an argument list
// (never through a shell) whose output goes to files of their own, folders
// of the test's own, and an Xvfb server for the windowed tests.
#pragma once
#include <sys/types.h>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct spawn_options {
    std::vector<std::string> env;  // NAME=VALUE added to (or replacing in) the environment; a bare NAME removes it
    std::string cwd;               // empty: the test's own
    bool own_group = false;        // a process group of its own, as a shell job gets
    int err_fd = -1;               // when open: standard error instead of the file
};

// How a program ended, or that it had not yet.
struct child_end {
    bool ended = false;  // false: still running when the time was up
    int status = -1;     // the exit status, or -1 when it did not exit normally
    int signal = 0;      // the signal that ended it, 0 when it exited
};

// A started program; its standard input reads nothing, its standard output
// and standard error go to files in a folder of its own.
struct child_process {
    pid_t pid = -1;
    std::string dir, out_path, err_path;
    child_process(const std::vector<std::string> &args, const spawn_options &options = {});
    ~child_process();
    child_process(const child_process &) = delete;
    child_process &operator=(const child_process &) = delete;
    int wait();  // the exit status, or -1 when it did not exit normally
    // Waits at most timeout_ms for the end; once ended, as wait() and with
    // the signal that ended it.
    child_end wait_for_end(int timeout_ms);
    bool running();
    std::string out() const;
    std::string err() const;
    // Polls standard error until it holds text; false after timeout_ms.
    bool wait_for_err(const std::string &text, int timeout_ms);
};

// Runs a tool to its end; its exit status (-1 abnormal) and standard output.
int run_tool(const std::vector<std::string> &args, std::string *out = nullptr,
             const spawn_options &options = {});

struct program_result {
    int status;  // the exit status, or -1 when it did not exit normally
    std::string out, err;
};
// Runs a program to its end with both its outputs kept.
program_result run_program(const std::vector<std::string> &args, const spawn_options &options = {});

std::string read_file(const std::string &path);
std::string temp_dir(const std::string &tag);  // a new empty folder
std::set<std::string> files_in(const std::string &dir);  // the names in a folder
ino_t inode_of(const std::string &path);                  // 0 when it cannot be looked at
// Folders nested in base until a name of name_length bytes in the deepest
// one makes a path of exactly length bytes; that path, or empty when a
// folder cannot be made.
std::string path_of_length(const std::string &base, size_t length, size_t name_length);

// A character device node of the test's own, dir/name, for outputs that must
// not be the machine's /dev nodes: the null device takes every write, the
// full device fails every write with ENOSPC. Empty when the node cannot be
// made or opened here (no CAP_MKNOD, or a file system mounted nodev); the
// caller then skips with a note.
std::string make_null_device(const std::string &dir, const std::string &name = "null");
std::string make_full_device(const std::string &dir, const std::string &name = "full");

// An Xvfb server on a display number it picked itself (-displayfd).
struct x_server {
    pid_t pid = -1;
    std::string display;  // ":N"
    std::string log_dir;  // its standard error
    bool start();
    void stop();
    ~x_server() { stop(); }
};

struct rgb_image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
};
// Reads an xwd dump of a 24-bit TrueColor window.
bool read_xwd(const std::string &path, rgb_image *image);
