// Frame pacing against an absolute deadline that advances by a fixed number
// of performance-counter ticks, so the truncation of each sleep does not
// add up from frame to frame.
#include "frontend/frontend_internal.h"

uint64_t frame_period_ticks(uint64_t frequency) { return (uint64_t)((double)frequency / FRAMES_PER_SECOND); }

pacing_step pace_frame(uint64_t deadline, uint64_t now, uint64_t frequency) {
    deadline += frame_period_ticks(frequency);
    if (deadline > now) return {deadline, (deadline - now) * 1000 / frequency};
    // More than a tenth of a second behind: give up the backlog. Less: run
    // the following frames without delay until the schedule is met.
    if (now - deadline > frequency / 10) deadline = now;
    return {deadline, 0};
}

void pace() {
    pacing_step step = pace_frame(next_frame_deadline, SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency());
    next_frame_deadline = step.deadline;
    if (step.delay_ms) SDL_Delay((Uint32)step.delay_ms);
}
