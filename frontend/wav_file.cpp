// The --wav file: a 44-byte PCM header (55,555 stereo frames a second,
// 16-bit little-endian samples) and the run's sound behind it. Written with
// plain write(2) so the header can state exactly the bytes that reached
// the file; a failed write ends WAV output for the run, and an unseekable
// output (a pipe) keeps the header it was opened with. The header is kept
// current as the sound grows, so a run that ends without closing the file
// (a kill, a crash, a power cut) leaves a header short of at most the last
// second.
#include "frontend/frontend_internal.h"
#include "frontend/frontend.h"
#include "outputs/outputs.h"
#include "sound/sound.h"
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

static int wav_fd = -1;
static bool wav_stopped;  // a write failed or the header is full: no more appends
static uint32_t wav_data_bytes;
static std::string wav_name;
static bool wav_seekable;
static uint32_t wav_header_bytes;  // the data size the header in the file states

// Half a second of sound: the header is rewritten once it trails by this
// much, so even while a frame's samples are being appended the file holds
// less than a second more than its header counts.
constexpr uint32_t WAV_HEADER_TRAIL = SAMPLE_RATE / 2 * 4;

static void put_le16(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void put_le32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

static void build_header(uint8_t *h, uint32_t data_bytes) {
    std::memcpy(h, "RIFF", 4);
    put_le32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le32(h + 16, 16);
    put_le16(h + 20, 1);
    put_le16(h + 22, 2);
    put_le32(h + 24, SAMPLE_RATE);
    put_le32(h + 28, SAMPLE_RATE * 4);
    put_le16(h + 32, 4);
    put_le16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_le32(h + 40, data_bytes);
}

static void wav_warn_failed(int error) {
    std::fprintf(stderr, "warning: cannot write %s: %s\n", wav_name.c_str(), std::strerror(error));
    wav_stopped = true;
}

// One write at offset 0 that leaves the append position alone; the whole
// header in one piece keeps its two sizes consistent with each other. A
// failure is left to the final rewrite at close to report.
static void wav_keep_header_current() {
    if (!wav_seekable || wav_data_bytes - wav_header_bytes < WAV_HEADER_TRAIL) return;
    uint8_t header[44];
    build_header(header, wav_data_bytes);
    if (pwrite(wav_fd, header, sizeof header, 0) == (ssize_t)sizeof header) wav_header_bytes = wav_data_bytes;
}

static void wav_write_samples(const uint8_t *bytes, size_t size) {
    size_t done = write_all(wav_fd, bytes, size);
    wav_data_bytes += (uint32_t)done;
    if (done != size) wav_warn_failed(errno);
    wav_keep_header_current();
}

int wav_open(const char *path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    uint8_t header[44];
    build_header(header, 0);
    if (fd < 0 || write_all(fd, header, sizeof header) != sizeof header) {
        std::fprintf(stderr, "error: cannot write %s: %s\n", path, std::strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    wav_fd = fd;
    wav_stopped = false;
    wav_data_bytes = 0;
    wav_name = path;
    wav_seekable = lseek(fd, 0, SEEK_CUR) >= 0;
    wav_header_bytes = 0;
    return 0;
}

void wav_append(const stereo_frame *frames, uint64_t count) {
    if (wav_fd < 0 || wav_stopped || count == 0) return;
    if (count > (WAV_MAX_DATA_BYTES - wav_data_bytes) / 4) {
        std::fprintf(stderr, "warning: %s is full: a WAV header cannot count more sound; the rest is not written\n",
                     wav_name.c_str());
        wav_stopped = true;
        return;
    }
    if constexpr (std::endian::native == std::endian::little) {
        // The frames' own layout is the file's: left, right, little-endian.
        static_assert(sizeof(stereo_frame) == 4);
        wav_write_samples(reinterpret_cast<const uint8_t *>(frames), (size_t)count * 4);
        return;
    }
    static uint8_t bytes[4 * 4096];
    for (uint64_t at = 0; at < count && !wav_stopped;) {
        uint64_t piece = count - at < 4096 ? count - at : 4096;
        for (uint64_t i = 0; i < piece; i++) {
            put_le16(bytes + 4 * i, (uint16_t)frames[at + i].left);
            put_le16(bytes + 4 * i + 2, (uint16_t)frames[at + i].right);
        }
        wav_write_samples(bytes, (size_t)piece * 4);
        at += piece;
    }
}

void wav_close() {
    if (wav_fd < 0) return;
    // A pipe cannot be rewound: its reader keeps the header of the open.
    if (lseek(wav_fd, 0, SEEK_SET) == 0) {
        uint8_t header[44];
        build_header(header, wav_data_bytes);
        if (write_all(wav_fd, header, sizeof header) != sizeof header)
            std::fprintf(stderr, "warning: cannot write %s: %s\n", wav_name.c_str(), std::strerror(errno));
    }
    if (close(wav_fd) != 0 && errno != EINTR)
        std::fprintf(stderr, "warning: cannot write %s: %s\n", wav_name.c_str(), std::strerror(errno));
    wav_fd = -1;
    wav_stopped = false;
}
