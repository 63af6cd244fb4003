// Reading ROM files and building the program and sprite ROM images.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "main/main_internal.h"

// On success the caller owns the block and must free it. The size is stored only then, so a caller
// that preset it to 0 still holds 0 after a failure.
uint8_t *load_file(const char *folder, const char *name, uint64_t *size) {
    char path[1024];
    int length = std::snprintf(path, sizeof path, "%s/%s", folder, name);
    // snprintf returns the length the whole path would need without its terminator, so 1023
    // characters still fit and 1024 are refused.
    if (length < 0 || (size_t)length >= sizeof path) {
        // A cut path could name another file; refuse it instead.
        std::fprintf(stderr, "error: path too long: %s/%s\n", folder, name);
        return nullptr;
    }
    // Opened without blocking and tested before any read: a folder reports
    // an absurd size and a FIFO would wait for a writer for good.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "error: cannot open %s: %s\n", path, std::strerror(errno));
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "error: %s is not a regular file\n", path);
        close(fd);
        return nullptr;
    }
    const uint64_t bytes = (uint64_t)st.st_size;
    // malloc(0) may return null, which callers would take for a failed load.
    uint8_t *block = (uint8_t *)std::malloc(bytes ? bytes : 1);  // an empty file still gets a block
    uint64_t got = 0;
    // One read may deliver less than asked, so each pass continues at got. End of file or an error
    // leaves got short, and the block is then dropped. A failed malloc skips the loop but still
    // reaches the close.
    while (block && got < bytes) {
        const ssize_t n = read(fd, block + got, bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (uint64_t)n;
    }
    close(fd);
    if (block && got != bytes) {
        std::free(block);
        return nullptr;
    }
    if (block) *size = bytes;
    return block;
}

// Swaps in place: 12 34 56 becomes 34 12 56, the odd last byte staying put. Testing i + 1 <
// length, not i < length - 1, keeps a length of 0 from wrapping.
void byteswap16(uint8_t *block, uint64_t length) {
    for (uint64_t i = 0; i + 1 < length; i += 2) {
        uint8_t high = block[i];
        block[i] = block[i + 1];
        block[i + 1] = high;
    }
}

// Chunks are copied in table order into a zeroed image: gaps read as 0, and a later chunk
// overwrites an earlier one where they overlap. A file named by several chunks is read again for
// each.
uint8_t *load_program_roms(const char *folder, const game_descriptor *game) {
    uint8_t *image = (uint8_t *)std::calloc(game->program_size ? game->program_size : 1, 1);
    if (!image) return nullptr;
    for (const rom_chunk &chunk : game->program_chunks) {
        if (!chunk.file) break;
        uint64_t size = 0;
        uint8_t *file = load_file(folder, chunk.file, &size);
        if (!file) {
            std::free(image);
            return nullptr;
        }
        // Sums in 64 bits, so that no chunk wraps past its file or the image.
        if ((uint64_t)chunk.file_offset + chunk.length > size ||
            (uint64_t)chunk.dest_offset + chunk.length > game->program_size) {
            std::fprintf(stderr, "error: %s is smaller than the layout expects\n", chunk.file);
            std::free(file);
            std::free(image);
            return nullptr;
        }
        std::memcpy(image + chunk.dest_offset, file + chunk.file_offset, chunk.length);
        // Swapped after the copy and over this chunk alone, so byte pairs count from dest_offset
        // and neighbouring chunks keep their order.
        if (chunk.swap) byteswap16(image + chunk.dest_offset, chunk.length);
        std::free(file);
    }
    return image;
}

// Interleaves each pair byte by byte and lays the pairs end to end: even A0 A1 with odd B0 B1
// gives A0 B0 A1 B1, and the next pair starts 4 bytes on. Space after the last pair stays 0.
uint8_t *load_sprite_roms(const char *folder, const game_descriptor *game) {
    uint8_t *image = (uint8_t *)std::calloc(game->sprite_size ? game->sprite_size : 1, 1);
    if (!image) return nullptr;
    uint64_t at = 0;
    for (const sprite_rom_pair &pair : game->sprite_pairs) {
        if (!pair.even_file) break;
        uint64_t even_size = 0, odd_size = 0;
        uint8_t *even = load_file(folder, pair.even_file, &even_size);
        uint8_t *odd = pair.odd_file ? load_file(folder, pair.odd_file, &odd_size) : nullptr;
        // Tested only after both loads, so that one failed file does not hide an error in the
        // other. Either pointer may be null in the cleanup below, which free accepts.
        bool ok = even && odd;
        if (ok && even_size != odd_size) {
            std::fprintf(stderr, "error: %s (%" PRIu64 " bytes) and %s (%" PRIu64 " bytes) must be the same size\n",
                         pair.even_file, even_size, pair.odd_file, odd_size);
            ok = false;
        } else if (ok && at + 2 * even_size > game->sprite_size) {
            std::fprintf(stderr, "error: %s and %s pass the end of the %" PRIu32 "-byte sprite image\n",
                         pair.even_file, pair.odd_file, game->sprite_size);
            ok = false;
        }
        if (!ok) {
            std::free(even);
            std::free(odd);
            std::free(image);
            return nullptr;
        }
        uint8_t *out = image + at;
        for (uint64_t i = 0; i < even_size; i++) {
            out[2 * i] = even[i];
            out[2 * i + 1] = odd[i];
        }
        std::free(even);
        std::free(odd);
        at += 2 * even_size;
    }
    return image;
}
