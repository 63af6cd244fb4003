// Screenshot writer: 24-bit RGB PNG with the image in stored (uncompressed)
// deflate blocks, so no compression library is needed. The CRC-32 of the
// chunks and the Adler-32 of the zlib stream are computed here.
#include "frontend/frontend.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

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
static bool write_chunk(FILE *f, const char *type, const uint8_t *data, size_t size) {
    uint8_t head[8];
    put_be32(head, (uint32_t)size);
    std::memcpy(head + 4, type, 4);
    uint32_t crc = crc32_update(0xFFFFFFFFu, head + 4, 4);
    crc = crc32_update(crc, data, size);
    uint8_t tail[4];
    put_be32(tail, crc ^ 0xFFFFFFFFu);
    if (std::fwrite(head, 1, 8, f) != 8) return false;
    if (size && std::fwrite(data, 1, size, f) != size) return false;
    return std::fwrite(tail, 1, 4, f) == 4;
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

// Follows symbolic links from path to the file they lead to, which need not
// exist yet: the picture replaces that file and the links stay. False when
// a link cannot be read or the links go round.
static bool follow_links(const char *path, std::string *target) {
    std::string at = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return true;
        }
        char link[4096];
        const ssize_t n = readlink(at.c_str(), link, sizeof link);
        if (n < 0 || (size_t)n == sizeof link) return false;
        std::string next(link, (size_t)n);
        const size_t slash = at.rfind('/');
        if (!next.empty() && next[0] != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
        at = next;
    }
    return false;
}

// Holds SIGINT and SIGTERM off while the temporary file exists, so that a
// stop signal cannot leave it behind; one that came acts afterwards.
struct stop_signals_held {
    sigset_t old;
    stop_signals_held() {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stop, &old);
    }
    ~stop_signals_held() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};

static bool write_png(FILE *f, const uint32_t *pixels, int32_t width, int32_t height) {
    const size_t stride = 3 * (size_t)width + 1;
    const size_t raw_size = stride * (size_t)height;
    const size_t blocks = (raw_size + 65534) / 65535;
    uint8_t *raw = (uint8_t *)std::malloc(raw_size);
    uint8_t *zlib = (uint8_t *)std::malloc(raw_size + 5 * blocks + 6);
    bool ok = raw && zlib;

    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t ihdr[13];
    put_be32(ihdr, (uint32_t)width);
    put_be32(ihdr + 4, (uint32_t)height);
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 2;   // colour type RGB
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering, filter 0 on every row
    ihdr[12] = 0;  // no interlace
    ok = ok && std::fwrite(signature, 1, 8, f) == 8 && write_chunk(f, "IHDR", ihdr, 13);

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
        ok = write_chunk(f, "IDAT", zlib, zlib_size) && write_chunk(f, "IEND", nullptr, 0);
    }
    std::free(raw);
    std::free(zlib);
    return ok;
}

// The picture goes to a new file beside the one named and is renamed over
// it only once completely written, so a failed write (a full disk) leaves
// an older picture of that name intact. Only a regular file is replaced:
// renaming over a device or a FIFO would put a plain file in its place.
int png_write(const char *path, const uint32_t *pixels, int32_t width, int32_t height) {
    if (!crc32_table_ready) crc32_build();
    if (width <= 0 || height <= 0) return -1;
    std::string target;
    if (!follow_links(path, &target)) return -1;
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return -1;
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    stop_signals_held held;
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return -1;
    FILE *f = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return -1;
    }
    bool ok = write_png(f, pixels, width, height);
    if (std::fclose(f) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok ? 0 : -1;
}
