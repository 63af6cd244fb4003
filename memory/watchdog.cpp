// The watchdog resets the machine when the 68000 has not written to it for
// eight frames (less one clock). Resets disarm it until the next write.
#include "exec/exec.h"
#include "memory/memory.h"

int64_t watchdog_deadline = INT64_MAX;

namespace {
constexpr int64_t watchdog_period = 8 * 202752 - 1;
}

void watchdog_kick() { watchdog_deadline = cpu_state.cycle_count + watchdog_period; }

void watchdog_disarm() { watchdog_deadline = INT64_MAX; }

int watchdog_expired() { return cpu_state.cycle_count >= watchdog_deadline ? 1 : 0; }
