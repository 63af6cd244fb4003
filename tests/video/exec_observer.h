// Records the calls the video makes into the executive.
#pragma once
#include <cstdint>
#include <vector>

struct exec_calls {
    std::vector<int64_t> stop_by;  // arguments of cpu_stop_by, in order
    int sync_irq = 0;              // calls of sync_interpreter_irq
};
extern exec_calls observed;
