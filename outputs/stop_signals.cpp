// The signals that end a run at a frame boundary: Ctrl-C, a kill, and a
// closed terminal or SSH session.
#include "outputs/outputs.h"

volatile std::sig_atomic_t stop_requested;

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

void request_stop(int) { stop_requested = 1; }

}  // namespace

void install_stop_signals() {
    for (int s : stop_signals) {
        struct sigaction old;
        // A run started under nohup goes on ignoring hangups.
        if (s == SIGHUP && sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = request_stop;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a write blocked on a stalled reader returns EINTR,
        // so the stop is seen. A second Ctrl-C or kill ends the process at
        // once, in case a frame never finishes; a hangup often comes twice
        // (from the kernel and from the shell), so it only ever asks.
        action.sa_flags = s == SIGHUP ? 0 : SA_RESETHAND;
        sigaction(s, &action, nullptr);
    }
}

void stop_signal_set(sigset_t *set) {
    sigemptyset(set);
    for (int s : stop_signals) sigaddset(set, s);
}
