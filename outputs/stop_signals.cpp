// The signals that stop a run: Ctrl-C, a kill, and a closed terminal or SSH
// session.
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#include "outputs/outputs.h"

volatile std::sig_atomic_t stop_requested;

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Set once frames run; before that there is no frame boundary to stop at.
volatile std::sig_atomic_t frames_running;
// The child a stop before the first frame ends first; 0 for none.
volatile std::sig_atomic_t start_up_child;

// Only async-signal-safe calls here: the start-up may be anywhere, blocked
// in an open of a FIFO or inside SDL_Init.
void on_stop(int s) {
    if (frames_running) {
        stop_requested = 1;
        return;
    }
    const pid_t child = start_up_child;
    if (child > 0) {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // Ended by the signal itself, so the status says what ended the run.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(s, &fallback, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, s);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(s);
    _exit(128 + s);
}

}  // namespace

void install_stop_signals() {
    for (int s : stop_signals) {
        struct sigaction old;
        // A run started under nohup goes on ignoring hangups.
        if (s == SIGHUP && sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_stop;
        stop_signal_set(&action.sa_mask);
        // No SA_RESTART: a write blocked on a stalled reader returns EINTR,
        // so the stop is seen. A second Ctrl-C or kill ends the process at
        // once, in case a frame never finishes; a hangup often comes twice
        // (from the kernel and from the shell), so it only ever asks.
        action.sa_flags = s == SIGHUP ? 0 : SA_RESETHAND;
        sigaction(s, &action, nullptr);
    }
}

void stop_kills_child(pid_t pid) { start_up_child = pid > 0 ? pid : 0; }

void stop_at_frame_boundary() { frames_running = 1; }

void stop_signal_set(sigset_t *set) {
    sigemptyset(set);
    for (int s : stop_signals) sigaddset(set, s);
}
