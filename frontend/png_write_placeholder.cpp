// Placeholder until the PNG encoder is built: screenshots cannot be written.
#include "frontend/frontend.h"

int png_write(const char *, const uint32_t *, int32_t, int32_t) { return -1; }
