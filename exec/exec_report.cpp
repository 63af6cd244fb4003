// Exit reports: how the 68000 code ran (routine calls, interpreted
// instructions, missed entry points, native share, the interpreter profile
// with CV_PROFILE), and the missed-entry-point file that the recompiler reads.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "exec/exec_internal.h"
#include "kits/m68k/m68k.h"
#include "outputs/outputs.h"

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

// A list line counts when it begins with a base-16 number, so only its
// first characters matter: the rest of a longer line is passed over unstored.
constexpr size_t line_room = 256;

bool take_line(char *line, address_room &room) {
    char *end;
    const unsigned long value = std::strtoul(line, &end, 16);
    return end == line || room.push(uint32_t(value));
}

// Reads the old list from fd (at its start) line by line: a line counts when
// it begins with a base-16 number (as strtoul reads it), every other line is
// dropped. Returns 0, or -1 with errno set when a read fails or the room
// cannot grow: then the list must not be replaced.
int read_old_list(int fd, address_room &room) {
    char chunk[65536];
    char line[line_room];
    size_t n = 0;
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        for (ssize_t i = 0; i < got; i++) {
            if (chunk[i] != '\n') {
                if (n + 1 < line_room) line[n++] = chunk[i];
                continue;
            }
            line[n] = 0;
            n = 0;
            if (!take_line(line, room)) {
                errno = ENOMEM;
                return -1;
            }
        }
    }
    line[n] = 0;
    if (n > 0 && !take_line(line, room)) {
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

enum : int { not_regular = -2 };

// Opens the list at target (creating it empty when missing, and then
// setting *created) and takes an exclusive lock on it for the whole read,
// merge and write. A run that held the lock before may have renamed a new
// list into place, or removed the empty list it had created, which leaves
// this descriptor on a file the path no longer names: then the lock is
// taken again on what the path names now. Returns the descriptor with st
// filled, -1 with errno set, or not_regular when target is something other
// than a regular file (nothing is opened that could block or act as a
// device).
int open_locked(const std::string &target, struct stat *st, bool *created) {
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    for (;;) {
        struct stat before;
        if (stat(target.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return not_regular;
        *created = false;
        int fd = open(target.c_str(), flags);
        if (fd < 0 && errno == ENOENT) {
            fd = open(target.c_str(), flags | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST) continue;  // another run made it meanwhile
            *created = fd >= 0;
        }
        if (fd < 0) return -1;
        if (fstat(fd, st) != 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
        if (!S_ISREG(st->st_mode)) {  // became something else after the test above
            close(fd);
            return not_regular;
        }
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat now;
        if (locked == 0 && stat(target.c_str(), &now) == 0 && now.st_dev == st->st_dev && now.st_ino == st->st_ino)
            return fd;
        const int saved = errno;
        close(fd);
        if (locked != 0) {
            errno = saved;
            return -1;
        }
    }
}

// Writes the sorted list to a new file beside target, with the given mode,
// and renames it into place only once every write and the close have
// succeeded, so a failure leaves the old list as it was. Returns the lines
// written, or -1 with errno set.
long write_list_beside(const std::string &target, mode_t mode, const address_room &room) {
    std::string text;
    long lines = 0;
    char line[16];
    for (size_t i = 0; i < room.count; i++) {
        if (i > 0 && room.values[i] == room.values[i - 1]) continue;
        text.append(line, size_t(std::snprintf(line, sizeof line, "%06X\n", room.values[i])));
        lines++;
    }
    file_replacement out;
    if (replacement_open(target, mode, &out) != 0) return -1;
    if (write_all(out.fd, text.data(), text.size()) != text.size()) {
        const int saved = errno;
        replacement_abandon(&out);
        errno = saved;
        return -1;
    }
    return replacement_commit(&out, true) == 0 ? lines : -1;
}

// The merge under the lock; prints its warning and returns -1 on failure,
// or returns the lines written.
long merge_into(const char *path, const std::string &target, int fd, const struct stat &st, address_room &room) {
    if (read_old_list(fd, room) != 0) {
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
    const long lines = write_list_beside(target, st.st_mode, room);
    if (lines < 0)
        std::fprintf(stderr, "warning: cannot write the missed entry points to %s: %s\n", path,
                     std::strerror(errno));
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
    std::string target;
    struct stat st;
    bool created = false;
    const int fd = follow_links(path, &target) ? open_locked(target, &st, &created) : -1;
    if (fd == not_regular) {
        std::fprintf(stderr, "warning: %s is not a regular file; the missed entry points are not written\n", path);
        return -1;
    }
    if (fd < 0) {
        std::fprintf(stderr, "warning: cannot write the missed entry points to %s: %s\n", path,
                     std::strerror(errno));
        return -1;
    }
    const long lines = merge_into(path, target, fd, st, room);
    // A failed merge leaves no list where there was none; the lock is still
    // held, so no other run has written to the empty file.
    if (lines < 0 && created) unlink(target.c_str());
    close(fd);  // releases the lock, once the new list is in place
    if (lines < 0) return -1;
    std::fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n", size_t(miss_count), path,
                 size_t(lines));
    return 0;
}
