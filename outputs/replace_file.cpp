// Replacing a file safely: links followed, only regular files replaced, the
// mode kept, and the new contents renamed into place once complete, under
// a temporary name that fits beside any name the target may have.
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include "outputs/outputs.h"

bool follow_links(const char *path, std::string *target) {
    std::string at = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return true;
        }
        char link[4096];
        const ssize_t n = readlink(at.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (size_t(n) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(link, size_t(n));
        const size_t slash = at.rfind('/');
        if (!next.empty() && next[0] != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
        at = next;
    }
    errno = ELOOP;
    return false;
}

int replacement_mode(const std::string &target, mode_t *mode) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
        *mode = st.st_mode & 07777;
        return 0;
    }
    if (errno != ENOENT) return -1;
    const mode_t mask = umask(0);
    umask(mask);
    *mode = 0666 & ~mask;
    return 0;
}

namespace {

// The temporary file's name: a short fixed prefix and random characters,
// so that it fits in the folder whatever the length of the target's name.
// O_EXCL makes any name safe to create, so when the kernel has no random
// bytes to give yet the clock and a count serve.
std::string temporary_name() {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static uint64_t count;
    uint64_t bits[2];
    if (getrandom(bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits)) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        bits[0] = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
        bits[1] = uint64_t(getpid()) << 32 ^ ++count;
    }
    std::string name = ".tavrinox-";
    for (uint64_t b : bits)
        for (int i = 0; i < 6; i++, b /= 62) name += digits[b % 62];
    return name;
}

}  // namespace

int replacement_open(const std::string &target, mode_t mode, file_replacement *r) {
    sigset_t stop;
    stop_signal_set(&stop);
    pthread_sigmask(SIG_BLOCK, &stop, &r->old_mask);
    // Everything is done relative to the folder, so that the temporary's
    // path needs no more room than the target's.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    r->name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (r->name.empty()) {
        // As the system refuses a plain file by these names.
        errno = target.empty() ? ENOENT : EISDIR;
    } else {
        r->dir_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int tries = 0; r->dir_fd >= 0 && tries < 100; tries++) {
            r->temp = temporary_name();
            r->fd = openat(r->dir_fd, r->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (r->fd >= 0 || errno != EEXIST) break;
        }
        if (r->fd >= 0 && fchmod(r->fd, mode & 07777) == 0) return 0;
    }
    replacement_abandon(r);
    return -1;
}

int replacement_commit(file_replacement *r, bool sync) {
    bool ok = !sync || fsync(r->fd) == 0;
    int saved = errno;
    if (close(r->fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    r->fd = -1;
    if (ok && renameat(r->dir_fd, r->temp.c_str(), r->dir_fd, r->name.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) unlinkat(r->dir_fd, r->temp.c_str(), 0);
    close(r->dir_fd);
    r->dir_fd = -1;
    pthread_sigmask(SIG_SETMASK, &r->old_mask, nullptr);
    errno = saved;
    return ok ? 0 : -1;
}

void replacement_abandon(file_replacement *r) {
    const int saved = errno;
    if (r->fd >= 0) {
        close(r->fd);
        unlinkat(r->dir_fd, r->temp.c_str(), 0);
    }
    if (r->dir_fd >= 0) close(r->dir_fd);
    r->fd = -1;
    r->dir_fd = -1;
    pthread_sigmask(SIG_SETMASK, &r->old_mask, nullptr);
    errno = saved;
}
