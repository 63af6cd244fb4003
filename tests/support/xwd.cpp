// xwd dumps of a window, as the X tools write them.
#include "support.h"
#include <cstdint>

// Checks an xwd dump's header and sizes, then converts its 32-bit pixels to 0xRRGGBB row by row.
// It returns false for a short file or another pixel layout, and the image is written to only
// after those checks pass.
bool read_xwd(const std::string &path, rgb_image *image) {
    std::string data = read_file(path);
    // Header words are read most significant byte first, whatever byte_order says about the
    // pixels.
    auto field = [&](int i) -> uint32_t {
        const unsigned char *p = (const unsigned char *)data.data() + 4 * i;
        return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    if (data.size() < 100) return false;
    uint32_t header_size = field(0), width = field(4), height = field(5), byte_order = field(7);
    uint32_t bits_per_pixel = field(11), bytes_per_line = field(12), ncolors = field(19);
    uint32_t red_mask = field(14), green_mask = field(15), blue_mask = field(16);
    if (bits_per_pixel != 32 || red_mask != 0xFF0000 || green_mask != 0xFF00 || blue_mask != 0xFF) return false;
    // The pixels follow the header and a colour table of 12 bytes per entry.
    size_t offset = header_size + ncolors * 12;
    if (data.size() < offset + (size_t)bytes_per_line * height) return false;
    image->width = (int)width;
    image->height = (int)height;
    image->pixels.resize((size_t)width * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            // Rows start bytes_per_line apart, which may exceed width * 4.
            const unsigned char *p = (const unsigned char *)data.data() + offset + y * bytes_per_line + x * 4;
            uint32_t v = byte_order == 0 ? (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24
                                         : (uint32_t)p[3] | p[2] << 8 | p[1] << 16 | (uint32_t)p[0] << 24;
            // With byte_order 0, bytes 33 22 11 FF give 0xFF112233; the mask drops the unused top
            // byte, leaving 0x112233.
            image->pixels[(size_t)y * width + x] = v & 0xFFFFFF;
        }
    return true;
}
