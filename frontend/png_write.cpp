// Screenshot writer: 24-bit RGB PNG with the image in stored (uncompressed)
// deflate blocks, so no compression library is needed. The CRC-32 of the
// chunks and the Adler-32 of the zlib stream are computed here.
#include "frontend/frontend.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include "outputs/outputs.h"

static uint32_t crc32_table[256];
static bool crc32_table_ready;

static void crc32_build() {
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc32_table[n] = c;
    }
    crc32_table_ready = true;
}

// Running CRC without the final inversion; start with 0xFFFFFFFF.
static uint32_t crc32_update(uint32_t crc, const uint8_t *data, size_t size) {
    for (size_t i = 0; i < size; i++) crc = crc32_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

static void put_be32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Writes one chunk: length, type, data, CRC over type and data.
static bool write_chunk(int fd, const char *type, const uint8_t *data, size_t size) {
    uint8_t head[8];
    put_be32(head, (uint32_t)size);
    std::memcpy(head + 4, type, 4);
    uint32_t crc = crc32_update(0xFFFFFFFFu, head + 4, 4);
    crc = crc32_update(crc, data, size);
    uint8_t tail[4];
    put_be32(tail, crc ^ 0xFFFFFFFFu);
    return write_all(fd, head, 8) == 8 && write_all(fd, data, size) == size && write_all(fd, tail, 4) == 4;
}

// Builds the zlib stream of the raw image into out; returns its length.
static size_t build_zlib(const uint8_t *raw, size_t raw_size, uint8_t *out) {
    size_t o = 0;
    out[o++] = 0x78;
    out[o++] = 0x01;
    uint32_t a = 1, b = 0;
    size_t offset = 0;
    do {
        size_t len = raw_size - offset < 65535 ? raw_size - offset : 65535;
        out[o++] = offset + len == raw_size ? 1 : 0;
        out[o++] = (uint8_t)len;
        out[o++] = (uint8_t)(len >> 8);
        out[o++] = (uint8_t)~len;
        out[o++] = (uint8_t)(~len >> 8);
        std::memcpy(out + o, raw + offset, len);
        o += len;
        // Adler sums stay below 2^32 for a whole 65,535-byte block only when
        // reduced along the way; 5,552 bytes is the standard safe stretch.
        for (size_t i = 0; i < len;) {
            size_t end = i + 5552 < len ? i + 5552 : len;
            for (; i < end; i++) {
                a += raw[offset + i];
                b += a;
            }
            a %= 65521;
            b %= 65521;
        }
        offset += len;
    } while (offset < raw_size);
    put_be32(out + o, b << 16 | a);
    return o + 4;
}

static bool write_png(int fd, const uint32_t *pixels, int32_t width, int32_t height) {
    const size_t stride = 3 * (size_t)width + 1;
    const size_t raw_size = stride * (size_t)height;
    const size_t blocks = (raw_size + 65534) / 65535;
    uint8_t *raw = (uint8_t *)std::malloc(raw_size);
    uint8_t *zlib = (uint8_t *)std::malloc(raw_size + 5 * blocks + 6);
    bool ok = raw && zlib;
    if (!ok) errno = ENOMEM;

    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t ihdr[13];
    put_be32(ihdr, (uint32_t)width);
    put_be32(ihdr + 4, (uint32_t)height);
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 2;   // colour type RGB
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering, filter 0 on every row
    ihdr[12] = 0;  // no interlace
    ok = ok && write_all(fd, signature, 8) == 8 && write_chunk(fd, "IHDR", ihdr, 13);

    if (ok) {
        uint8_t *p = raw;
        for (int32_t y = 0; y < height; y++) {
            *p++ = 0;
            const uint32_t *row = pixels + (size_t)y * (size_t)width;
            for (int32_t x = 0; x < width; x++) {
                *p++ = (uint8_t)(row[x] >> 16);
                *p++ = (uint8_t)(row[x] >> 8);
                *p++ = (uint8_t)row[x];
            }
        }
        size_t zlib_size = build_zlib(raw, raw_size, zlib);
        ok = write_chunk(fd, "IDAT", zlib, zlib_size) && write_chunk(fd, "IEND", nullptr, 0);
    }
    const int saved = errno;
    std::free(raw);
    std::free(zlib);
    errno = saved;
    return ok;
}

// The picture goes to a new file beside the one named and is renamed over
// it only once completely written, so a failed write (a full disk) leaves
// an older picture of that name intact. Only a regular file is replaced.
// Every failure leaves errno saying why, for the caller's error line.
int png_write(const char *path, const uint32_t *pixels, int32_t width, int32_t height) {
    if (!crc32_table_ready) crc32_build();
    if (width <= 0 || height <= 0) {
        errno = EINVAL;
        return -1;
    }
    std::string target;
    mode_t mode;
    file_replacement out;
    if (!follow_links(path, &target) || replacement_mode(target, &mode) != 0 ||
        replacement_open(target, mode, &out) != 0)
        return -1;
    if (!write_png(out.fd, pixels, width, height)) {
        replacement_abandon(&out);
        return -1;
    }
    return replacement_commit(&out, false);
}
