// Programs started directly with an argument list, never through a shell.
#include "support.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <thread>

// Starts child programs, collects their output and reaps them. The other starters go through
// spawn(), which sets up the environment, descriptors, working folder and process group and
// returns a pid, or -1 on failure. A child_process sends output to files that can be read while it
// runs, run_tool reads a pipe, and x_server learns its display number from a pipe. A pid is set
// back to -1 once its child has been waited for by wait(), wait_for_end() or stop(), so that it is
// not signalled or waited for again.
extern char **environ;

namespace {

std::string env_name(const std::string &entry) { return entry.substr(0, entry.find('=')); }

// With extra {"A=1", "B"}, inherited A and B are both dropped and only A=1 is added back; a bare
// name has no '=' and so just removes.
std::vector<std::string> merged_env(const std::vector<std::string> &extra) {
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string s = *e;
        bool replaced = false;
        for (const std::string &x : extra)
            if (env_name(s) == env_name(x)) replaced = true;
        if (!replaced) env.push_back(s);
    }
    for (const std::string &x : extra)
        if (x.find('=') != std::string::npos) env.push_back(x);
    return env;
}

// Standard input reads nothing; out_fd (when >= 0) becomes standard output,
// and the files named (when not empty) receive standard output and error.
pid_t spawn(const std::vector<std::string> &args, const spawn_options &options, int out_fd,
            const std::string &out_file, const std::string &err_file) {
    // The spawn call wants writable char pointers, so these copies own the text. They must stay
    // unchanged once argv and envp point into them.
    std::vector<std::string> a = args, env = merged_env(options.env);
    std::vector<char *> argv, envp;
    for (std::string &s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string &s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order added. The folder change comes last, so
    // relative output file names still resolve against the test's own folder.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    if (!out_file.empty())
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (options.err_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.err_fd, 2);
    else if (!err_file.empty())
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options.own_group) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's pid, so a signal sent to that group
        // does not reach the test.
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

}  // namespace

bool x_server::start() {
    int ends[2];
    if (pipe(ends) != 0) return false;
    log_dir = temp_dir("xvfb");
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"};
    // Only the read end is closed on exec; Xvfb must inherit the write end under the number given
    // in its arguments.
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    pid = spawn(args, {}, -1, log_dir + "/out", log_dir + "/err");
    // With the parent's copy closed, an Xvfb that exits early gives end of file at once instead of
    // a full poll timeout.
    close(ends[1]);
    std::string number;
    pollfd p{ends[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on to the newline: "99\n" gives display
    // ":99". The 10 seconds apply to each poll, not to the whole start.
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
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // Clearing pid and log_dir makes a second call harmless, as when the destructor follows a
        // failed start().
        pid = -1;
    }
    if (!log_dir.empty()) std::filesystem::remove_all(log_dir);
    log_dir.clear();
}

child_process::child_process(const std::vector<std::string> &args, const spawn_options &options) {
    dir = temp_dir("child");
    out_path = dir + "/out";
    err_path = dir + "/err";
    pid = spawn(args, options, -1, out_path, err_path);
}

child_process::~child_process() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
}

int child_process::wait() {
    // Once waited for there is nothing to wait for: waitpid(-1) would take
    // any other child of the test's.
    if (pid <= 0) return -1;
    int status = wait_status(pid);
    pid = -1;
    return status;
}

child_end child_process::wait_for_end(int timeout_ms) {
    child_end end;
    int status = 0;
    for (int waited = 0; pid > 0; waited += 10) {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        // A waitpid error also counts as ended, with status left at -1. On a timeout pid is kept,
        // so the caller may wait again.
        if (got == pid || got < 0) {
            end.ended = true;
            if (got == pid && WIFEXITED(status)) end.status = WEXITSTATUS(status);
            if (got == pid && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
            pid = -1;
        } else if (waited >= timeout_ms) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return end;
}

bool child_process::running() {
    if (pid <= 0) return false;
    int status;
    return waitpid(pid, &status, WNOHANG) == 0;
}

std::string child_process::out() const { return read_file(out_path); }
std::string child_process::err() const { return read_file(err_path); }

bool child_process::wait_for_err(const std::string &text, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        if (err().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look catches text written during the final sleep, and is the only look when
    // timeout_ms is 0.
    return err().find(text) != std::string::npos;
}

int run_tool(const std::vector<std::string> &args, std::string *out, const spawn_options &options) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    // With no file names, standard error stays the test's own unless options.err_fd is set. The
    // dup2 onto descriptor 1 is not closed on exec, though both pipe ends are.
    pid_t pid = spawn(args, options, ends[1], "", "");
    // The read loop ends only when no write end is open, so the parent's must go first.
    close(ends[1]);
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)n);
    close(ends[0]);
    if (out) *out = text;
    // Waiting comes after reading, because a tool blocked on a full pipe would never exit.
    return pid > 0 ? wait_status(pid) : -1;
}

program_result run_program(const std::vector<std::string> &args, const spawn_options &options) {
    child_process p(args, options);
    if (p.pid <= 0) return {-1, "", "cannot start " + args[0] + "\n"};
    int status = p.wait();
    // The outputs are read into the result before p's destructor deletes their folder.
    return {status, p.out(), p.err()};
}
