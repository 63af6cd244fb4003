// Starts a program the way a shell would after "ulimit -f N", "2>&-" or
// "nohup":
//   exec_with [--fsize BYTES] [--close FD] [--ignore SIGNAL]... -- PROGRAM ARGS...
// sets the file-size limit, closes the descriptors, ignores the signals and
// execs the program.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc) return 126;
        if (std::strcmp(argv[i], "--fsize") == 0) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = std::strtoull(argv[i + 1], nullptr, 10);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
        } else if (std::strcmp(argv[i], "--close") == 0) {
            close(std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--ignore") == 0) {
            signal(std::atoi(argv[i + 1]), SIG_IGN);
        } else {
            return 126;
        }
    }
    if (i + 1 >= argc) return 126;
    execv(argv[i + 1], argv + i + 1);
    return 127;
}
