// The merge of the missed entry points into an old list, through
// dump_misses and the file on disk. The old file holds addresses in the
// forms the reader accepts and lines it must drop; the result must be
// exactly the sorted union of old and new addresses, one "%06X" line each.
// Now and then the file size limit is set below the new list's size: the
// merge must then fail and leave the old file (or its absence) as it was,
// with nothing left beside it.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <set>
#include "exec/exec_internal.h"
#include "fuzz/fuzz_data.h"

namespace {

std::string old_line(fuzz_data &in, std::set<uint32_t> &addresses) {
    const uint8_t form = in.u8() % 8;
    const uint32_t value = form < 2 ? in.u32() : in.u32() & 0xFFFFFF;
    char text[64];
    switch (form) {
    case 0: std::snprintf(text, sizeof text, "%06X", value); break;
    case 1: std::snprintf(text, sizeof text, "%x", value); break;
    case 2: std::snprintf(text, sizeof text, "0x%X", value); break;
    case 3: std::snprintf(text, sizeof text, "  \t%06X  routine %u", value, value % 7); break;
    case 4: std::snprintf(text, sizeof text, "%06X", value); break;
    case 5: return "";  // blank line
    case 6: return "# " + std::to_string(value);
    default: return std::string(1 + value % 40, char('g' + value % 20));  // no hexadecimal digit first
    }
    addresses.insert(value);
    return text;
}

std::string read_file(const std::string &path, bool *exists) {
    FILE *f = std::fopen(path.c_str(), "rb");
    *exists = f != nullptr;
    std::string s;
    if (!f) return s;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
    std::fclose(f);
    return s;
}

size_t entries_in(const std::string &dir) {
    size_t n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_data in{data, size};
    const std::string dir = fuzz_scratch_dir();
    const std::string path = dir + "/misses.txt";
    const uint8_t mode = in.u8();
    const bool old_exists = mode & 1;
    const bool starve = mode & 2;

    std::set<uint32_t> expected;
    std::remove(path.c_str());
    if (old_exists) {
        std::string old;
        for (uint16_t lines = in.u16() % 300; lines > 0; lines--) old += old_line(in, expected) + "\n";
        fuzz_write_file(path, old);
    }
    miss_count = in.u16() % 2000;
    for (uint64_t i = 0; i < miss_count; i++) {
        miss_list[i] = in.u32() & 0xFFFFFE;
        if (in.u8() % 2 == 0 && i > 0) miss_list[i] = (miss_list[i - 1] + 2 * (in.u8() % 4)) & 0xFFFFFE;
        expected.insert(miss_list[i]);
    }
    std::string want;
    char line[16];
    for (uint32_t a : expected) {
        std::snprintf(line, sizeof line, "%06X\n", a);
        want += line;
    }

    bool existed;
    const std::string before = read_file(path, &existed);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct sigaction ignore = {}, fuzzer_handler;
    ignore.sa_handler = SIG_IGN;  // a write past the limit then fails with EFBIG
    sigaction(SIGXFSZ, &ignore, &fuzzer_handler);
    if (starve && !want.empty()) {
        rlimit low = saved;
        low.rlim_cur = in.u16() % want.size();
        setrlimit(RLIMIT_FSIZE, &low);
    }
    const int result = dump_misses(path.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &fuzzer_handler, nullptr);

    bool exists;
    const std::string after = read_file(path, &exists);
    if (starve && !want.empty()) {
        FUZZ_CHECK(result == -1);
        FUZZ_CHECK(exists == existed);
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(entries_in(dir) == (existed ? 1u : 0u));
    } else {
        FUZZ_CHECK(result == 0);
        FUZZ_CHECK(exists);
        FUZZ_CHECK(after == want);
    }
    miss_count = 0;
    return 0;
}
