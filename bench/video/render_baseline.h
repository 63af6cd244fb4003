// The line renderer before its rewrite, kept as the benchmark's baseline.
#pragma once
#include <cstdint>

void baseline_render_line(int y, uint32_t *row);
