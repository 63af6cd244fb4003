// Replacing a file safely: links followed, only regular files replaced, the
// mode kept, and the new contents renamed into place once complete.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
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
            errno = EINVAL;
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

int replacement_open(const std::string &target, mode_t mode, file_replacement *r) {
    sigset_t stop;
    stop_signal_set(&stop);
    pthread_sigmask(SIG_BLOCK, &stop, &r->old_mask);
    r->target = target;
    r->temp = target + ".XXXXXX";
    r->fd = mkostemp(r->temp.data(), O_CLOEXEC);
    if (r->fd >= 0 && fchmod(r->fd, mode & 07777) == 0) return 0;
    const int saved = errno;
    replacement_abandon(r);
    errno = saved;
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
    if (ok && std::rename(r->temp.c_str(), r->target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(r->temp.c_str());
    }
    pthread_sigmask(SIG_SETMASK, &r->old_mask, nullptr);
    errno = saved;
    return ok ? 0 : -1;
}

void replacement_abandon(file_replacement *r) {
    if (r->fd >= 0) {
        close(r->fd);
        unlink(r->temp.c_str());
    }
    r->fd = -1;
    pthread_sigmask(SIG_SETMASK, &r->old_mask, nullptr);
}
