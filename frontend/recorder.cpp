// --record: ffmpeg as a child process reading raw BGRA frames on a pipe.
// ffmpeg runs in a process group of its own, so a Ctrl-C in the terminal
// reaches only tavrinox, which ends the run at a frame boundary and closes
// the pipe; ffmpeg then finishes a playable file.
//
// ffmpeg opens (and truncates) its output only once it has read a frame, so
// a recording that ends before any frame reached it is killed instead of
// closed: an existing file of that name stays as it was.
#include "frontend/frontend_internal.h"
#include "outputs/outputs.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

pid_t record_pid = -1;
int record_pipe = -1;

namespace {

bool record_has_frame;  // a whole frame reached ffmpeg
bool record_abandoned;  // a frame write was given up on a stop request

// ffmpeg would find a folder it cannot write only once the game runs.
int check_record_folder(const char *path) {
    const char *slash = std::strrchr(path, '/');
    const std::string folder = !slash ? "." : std::string(path, slash);
    // "/." makes a file that is not a folder fail as one.
    if (faccessat(AT_FDCWD, (folder + "/.").c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
    std::fprintf(stderr, "error: cannot write %s: %s\n", path, std::strerror(errno));
    return -1;
}

pid_t wait_child(pid_t pid, int *status) {
    pid_t r;
    do r = waitpid(pid, status, 0);
    while (r < 0 && errno == EINTR);
    return r;
}

// Waits up to five seconds, then kills: an ffmpeg that still cannot finish
// after a stop request (blocked on its own output) does not hold the run.
pid_t wait_bounded(pid_t pid, int *status) {
    const timespec tick{0, 10 * 1000 * 1000};
    for (int i = 0; i < 500; i++) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r != 0 && !(r < 0 && errno == EINTR)) return r;
        nanosleep(&tick, nullptr);
    }
    kill(pid, SIGKILL);
    return wait_child(pid, status);
}

}  // namespace

std::string record_output_name(const char *path) {
    if (path[0] == '/') return path;
    return std::string("./") + path;
}

int recorder_start(const char *path) {
    if (check_record_folder(path) != 0) return -1;
    const std::string output = record_output_name(path);
    const std::string video_size = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT);
    const std::string frame_rate = std::to_string(CPU_CLOCKS_PER_SECOND) + "/" + std::to_string(FRAME_CLOCKS);
    const char *args[] = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "bgra",
                          "-video_size", video_size.c_str(), "-framerate", frame_rate.c_str(), "-i", "-",
                          "-vf", "scale=640:448:flags=neighbor", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                          "-crf", "18", output.c_str(), nullptr};
    // Both ends close on exec: ffmpeg gets the read end only as its standard
    // input, so closing our write end is the end of its input.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "error: cannot start ffmpeg for --record\n");
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawnattr_init(&attr);
    // ffmpeg gets SIGPIPE and SIGXFSZ back at their defaults: the ignores
    // are ours alone.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    // From its start until the stop handler knows it, ffmpeg must not be
    // left to a stop signal: held off meanwhile, and back in ffmpeg's mask.
    sigset_t stops, old_mask;
    stop_signal_set(&stops);
    pthread_sigmask(SIG_BLOCK, &stops, &old_mask);
    posix_spawnattr_setsigmask(&attr, &old_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    int err = posix_spawnp(&pid, "ffmpeg", &actions, &attr, (char *const *)args, environ);
    if (err == 0) stop_kills_child(pid);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (err != 0) {
        close(ends[1]);
        std::fprintf(stderr, "error: cannot start ffmpeg for --record\n");
        return -1;
    }
    record_pid = pid;
    record_pipe = ends[1];
    record_has_frame = false;
    record_abandoned = false;
    return 0;
}

// The run ignores SIGPIPE, so a write to a pipe whose reader has gone fails
// with EPIPE instead of ending the process. After a stop request a stalled
// ffmpeg no longer holds the run: the write gives up once ffmpeg has taken
// nothing for a second, and a slow one still gets the whole frame.
void recorder_write(const uint32_t *pixels) {
    if (record_pipe < 0) return;
    if (write_all(record_pipe, pixels, RECORD_FRAME_BYTES, &stop_requested) == RECORD_FRAME_BYTES) {
        record_has_frame = true;
        return;
    }
    record_abandoned = errno == ETIMEDOUT;
    std::fprintf(stderr, "warning: recording stopped: %s\n",
                 errno == ETIMEDOUT ? "ffmpeg took nothing for a second" : std::strerror(errno));
    close(record_pipe);
    record_pipe = -1;
}

void recorder_stop() {
    const pid_t pid = record_pid;
    bool killed = false;
    if (pid >= 0 && !record_has_frame) {
        // Nothing to keep: at the end of its input ffmpeg would write an
        // empty file over an existing one, so it is killed before its input
        // ends. One that has already ended (looked at, not yet reaped) is
        // reported as usual; the kill is not.
        siginfo_t info{};
        killed = waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        if (killed) kill(pid, SIGKILL);
    }
    // Named for the stop handler until here: a stop before the kill still
    // ends ffmpeg first.
    stop_kills_child(0);
    if (record_pipe >= 0) {
        close(record_pipe);
        record_pipe = -1;
    }
    if (pid < 0) return;
    record_pid = -1;
    int status = 0;
    pid_t r;
    if (record_abandoned) {
        // A stopped ffmpeg would never see the end of its input: continued,
        // it finishes the frames it took into a playable file.
        kill(pid, SIGCONT);
        r = wait_bounded(pid, &status);
    } else {
        r = wait_child(pid, &status);
    }
    if (r < 0 || killed) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "warning: ffmpeg exited with status %d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        std::fprintf(stderr, "warning: ffmpeg ended by signal %d\n", WTERMSIG(status));
}
