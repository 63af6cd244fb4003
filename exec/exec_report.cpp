// Exit reports: how the 68000 code ran (routine calls, interpreted
// instructions, missed entry points, native share, the interpreter profile
// with CV_PROFILE), and the missed-entry-point file that the recompiler reads.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "exec/exec_internal.h"
#include "kits/m68k/m68k.h"

int compare_u32(const void *a, const void *b) {
    const uint32_t x = *static_cast<const uint32_t *>(a);
    const uint32_t y = *static_cast<const uint32_t *>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

static void print_profile() {
    char text[M68K_DISASM_MAX];
    for (int n = 0; n < 20; n++) {
        int best = -1;
        for (uint32_t i = 0; i < profile_rows; i++)
            if (profile_table[i].count != 0 && (best < 0 || profile_table[i].count > profile_table[best].count))
                best = int(i);
        if (best < 0) return;
        profile_slot &row = profile_table[best];
        m68k_disassemble(text, row.pc, M68K_CPU_TYPE_68000);
        std::fprintf(stderr, "[profile] %10llu interpreted from $%06X  %s\n", (unsigned long long)row.count,
                     row.pc, text);
        row.count = 0;
    }
}

void print_exec_report() {
    const uint64_t total = cpu_state.instruction_count + interpreted_instructions;
    if (verify_mode)
        std::fprintf(stderr, "[verify] %llu blocks checked, %llu mismatches\n", (unsigned long long)verify_blocks,
                     (unsigned long long)verify_mismatches);
    if (std::getenv("CV_PROFILE")) print_profile();
    std::fprintf(stderr, "[exec] native blocks %llu, interpreted instructions %llu, %zu uncovered entry points\n",
                 (unsigned long long)native_blocks, (unsigned long long)interpreted_instructions,
                 size_t(miss_count));
    if (total != 0)
        std::fprintf(stderr, "[coverage] native instructions %llu, interpreted %llu, %.3f%% native\n",
                     (unsigned long long)cpu_state.instruction_count, (unsigned long long)interpreted_instructions,
                     100.0 * double(cpu_state.instruction_count) / double(total));
}

namespace {

struct address_room {
    uint32_t *values = nullptr;
    size_t count = 0;
    size_t capacity = 0;

    ~address_room() { std::free(values); }
    bool reserve(size_t n) {
        values = static_cast<uint32_t *>(std::malloc(n * sizeof(uint32_t)));
        capacity = values ? n : 0;
        return values != nullptr;
    }
    bool push(uint32_t v) {
        if (count == capacity) {
            void *grown = std::realloc(values, capacity * 2 * sizeof(uint32_t));
            if (!grown) return false;
            values = static_cast<uint32_t *>(grown);
            capacity *= 2;
        }
        values[count++] = v;
        return true;
    }
};

// Reads the old list by whole lines: a line counts when it begins with a
// base-16 number (as strtoul reads it), every other line is dropped.
// Returns 0, or -1 with errno set when the file exists but cannot be read
// or the room cannot grow: then it must not be replaced.
int read_old_list(const char *path, address_room &room) {
    FILE *old = std::fopen(path, "r");
    if (!old) return errno == ENOENT ? 0 : -1;
    char *line = nullptr;
    size_t size = 0;
    int result = 0;
    while (getline(&line, &size, old) >= 0) {
        char *end;
        const unsigned long value = std::strtoul(line, &end, 16);
        if (end == line) continue;
        if (!room.push(uint32_t(value))) {
            errno = ENOMEM;
            result = -1;
            break;
        }
    }
    if (result == 0 && std::ferror(old)) result = -1;
    const int saved = errno;
    std::free(line);
    std::fclose(old);
    errno = saved;
    return result;
}

// Writes the sorted list to a new file beside path and renames it into
// place only once every write and the close have succeeded, so a failure
// leaves the old list as it was. Returns the lines written, or -1.
long write_list_beside(const char *path, const address_room &room) {
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return -1;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE *out = fdopen(fd, "w");
    if (!out) {
        const int saved = errno;
        close(fd);
        unlink(temp.c_str());
        errno = saved;
        return -1;
    }
    long lines = 0;
    bool ok = true;
    for (size_t i = 0; i < room.count && ok; i++) {
        if (i > 0 && room.values[i] == room.values[i - 1]) continue;
        ok = std::fprintf(out, "%06X\n", room.values[i]) > 0;
        lines++;
    }
    ok = ok && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    int saved = errno;
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(temp.c_str(), path) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = saved;
        return -1;
    }
    return lines;
}

}  // namespace

int dump_misses(const char *path) {
    address_room room;
    if (!room.reserve(size_t(miss_count) + 4096)) {
        std::fprintf(stderr, "warning: cannot merge the missed entry points into %s: %s\n", path,
                     std::strerror(ENOMEM));
        return -1;
    }
    if (read_old_list(path, room) != 0) {
        std::fprintf(stderr, "warning: cannot read %s, left unchanged: %s\n", path, std::strerror(errno));
        return -1;
    }
    for (uint64_t i = 0; i < miss_count; i++) {
        if (!room.push(miss_list[i])) {
            std::fprintf(stderr, "warning: cannot merge the missed entry points into %s: %s\n", path,
                         std::strerror(ENOMEM));
            return -1;
        }
    }
    std::qsort(room.values, room.count, sizeof(uint32_t), compare_u32);
    const long lines = write_list_beside(path, room);
    if (lines < 0) {
        std::fprintf(stderr, "warning: cannot write the missed entry points to %s: %s\n", path,
                     std::strerror(errno));
        return -1;
    }
    std::fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n", size_t(miss_count), path,
                 size_t(lines));
    return 0;
}
