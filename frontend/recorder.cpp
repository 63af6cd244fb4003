// --record: ffmpeg as a child process reading raw BGRA frames on a pipe.
// ffmpeg runs in a process group of its own, so a Ctrl-C in the terminal
// reaches only tavrinox, which ends the run at a frame boundary and closes
// the pipe; ffmpeg then finishes a playable file.
#include "frontend/frontend_internal.h"
#include "outputs/outputs.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

pid_t record_pid = -1;
int record_pipe = -1;

std::string record_output_name(const char *path) {
    std::string name = path;
    if (name[0] == '-') name.insert(0, "./");
    return name;
}

int recorder_start(const char *path) {
    const std::string output = record_output_name(path);
    const char *args[] = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "bgra",
                          "-video_size", "320x224", "-framerate", "12000000/202752", "-i", "-",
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
    // ffmpeg gets SIGPIPE back at its default: the ignore is ours alone.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid;
    int err = posix_spawnp(&pid, "ffmpeg", &actions, &attr, (char *const *)args, environ);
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
    return 0;
}

// The run ignores SIGPIPE, so a write to a pipe whose reader has gone fails
// with EPIPE instead of ending the process.
void recorder_write(const uint32_t *pixels) {
    if (record_pipe < 0) return;
    // After a stop request a stalled ffmpeg no longer holds the run: the
    // write gives up once ffmpeg has taken nothing for a second.
    if (write_all(record_pipe, pixels, RECORD_FRAME_BYTES, &stop_requested) == RECORD_FRAME_BYTES) return;
    std::fprintf(stderr, "warning: recording stopped: %s\n",
                 errno == ETIMEDOUT || errno == EIO ? "ffmpeg took no data" : std::strerror(errno));
    close(record_pipe);
    record_pipe = -1;
}

void recorder_stop() {
    if (record_pipe >= 0) {
        close(record_pipe);
        record_pipe = -1;
    }
    if (record_pid < 0) return;
    int status = 0;
    pid_t r;
    do r = waitpid(record_pid, &status, 0);
    while (r < 0 && errno == EINTR);
    record_pid = -1;
    if (r < 0) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "warning: ffmpeg exited with status %d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        std::fprintf(stderr, "warning: ffmpeg ended by signal %d\n", WTERMSIG(status));
}
