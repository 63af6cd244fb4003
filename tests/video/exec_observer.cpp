/*
 * Linker-wrapped versions of two executive functions note each call in observed, then pass it to
 * the real one.
 */
#include "tests/video/exec_observer.h"

exec_calls observed;

extern "C" {
void __real__Z11cpu_stop_byl(int64_t clock);
void __real__Z20sync_interpreter_irqv();

void __wrap__Z11cpu_stop_byl(int64_t clock) {
    observed.stop_by.push_back(clock);
    __real__Z11cpu_stop_byl(clock);
}
void __wrap__Z20sync_interpreter_irqv() {
    observed.sync_irq++;
    __real__Z20sync_interpreter_irqv();
}
}
