/*
 * Times a child process from just before its spawn until it has been reaped, so loading and exit
 * count too.
 */
#include "bench_support.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <cstdio>
#include <cstdlib>

extern char **environ;

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double timed_run(const std::vector<std::string> &args) {
    // The argument array needs writable strings, so it points into this copy, which must stay
    // unchanged until the spawn.
    std::vector<std::string> a = args;
    std::vector<char *> argv;
    for (std::string &s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the program's messages are thrown away; none of its outputs is named here.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const double t0 = now();
    // No PATH search is made, so the first argument must be a path; failure comes back as the
    // return value, not in errno.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        std::fprintf(stderr, "error: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = now() - t0;
    // Death by a signal fails the first test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "error: %s failed\n", argv[0]);
        std::exit(1);
    }
    return t;
}
