// The loop that writes a whole buffer through partial writes and EINTR.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include "outputs/outputs.h"

namespace {

// How long a reader may take nothing once the caller wants to give up.
constexpr int give_up_wait_ms = 1000;

}  // namespace

size_t write_all(int fd, const void *data, size_t size, const volatile std::sig_atomic_t *give_up) {
    const char *bytes = static_cast<const char *>(data);
    size_t done = 0;
    int blocking_flags = -1;  // the descriptor's flags while it is made non-blocking
    while (done < size) {
        if (blocking_flags < 0 && give_up && *give_up) {
            // From here on each write waits at most give_up_wait_ms for room:
            // a reader that is slow still gets everything, a stalled one
            // no longer holds the caller.
            blocking_flags = fcntl(fd, F_GETFL);
            if (blocking_flags < 0 || fcntl(fd, F_SETFL, blocking_flags | O_NONBLOCK) != 0) {
                blocking_flags = -1;
                break;
            }
        }
        if (blocking_flags >= 0) {
            pollfd room{fd, POLLOUT, 0};
            const int ready = poll(&room, 1, give_up_wait_ms);
            if (ready == 0) errno = ETIMEDOUT;
            if (ready == 0 || (ready < 0 && errno != EINTR)) break;
            if (ready < 0) continue;
        }
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            if (n == 0) errno = EIO;
            break;
        }
    }
    if (blocking_flags >= 0) {
        const int saved = errno;
        fcntl(fd, F_SETFL, blocking_flags);
        errno = saved;
    }
    return done;
}
