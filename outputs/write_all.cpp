// The loop that writes a whole buffer through partial writes and EINTR.
#include <cerrno>
#include <unistd.h>
#include "outputs/outputs.h"

size_t write_all(int fd, const void *data, size_t size, const volatile std::sig_atomic_t *give_up) {
    const char *bytes = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0 || errno != EINTR) {
            if (n == 0) errno = EIO;
            break;
        }
        // A blocking write returns early only when a signal came: a stop
        // request then ends it instead of waiting on a reader that may
        // never read again.
        if (done < size && give_up && *give_up) {
            errno = EINTR;
            break;
        }
    }
    return done;
}
