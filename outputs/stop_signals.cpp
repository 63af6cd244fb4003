// The signals that end a run at a frame boundary: Ctrl-C, a kill, and a
// closed terminal or SSH session.
#include "outputs/outputs.h"

volatile std::sig_atomic_t stop_requested;

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

void request_stop(int) { stop_requested = 1; }

}  // namespace

void install_stop_signals() {
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on a stalled reader returns EINTR, so
    // the stop is seen. SA_RESETHAND: a second signal ends the process.
    action.sa_flags = SA_RESETHAND;
    for (int s : stop_signals) sigaction(s, &action, nullptr);
}

void stop_signal_set(sigset_t *set) {
    sigemptyset(set);
    for (int s : stop_signals) sigaddset(set, s);
}
