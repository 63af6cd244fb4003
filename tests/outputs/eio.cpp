// The wrapped calls. A close that reports EIO has still released the
// descriptor on Linux, so the real close is made either way.
#include "eio.h"
#include <cerrno>

planted_eio eio;

extern "C" {
int __real_fsync(int fd);
int __real_close(int fd);

int __wrap_fsync(int fd) {
    if (eio.fsync && eio.picks && eio.picks(fd)) {
        eio.fsync = false;
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_close(int fd) {
    if (eio.close && eio.picks && eio.picks(fd)) {
        eio.close = false;
        __real_close(fd);
        errno = EIO;
        return -1;
    }
    return __real_close(fd);
}
}
