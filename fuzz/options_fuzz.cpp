// The command line: any list of arguments (cut from the input at NUL bytes)
// parses to status 0 or 2, and a parsed record holds only texts from the
// arguments or the defaults, at most 64 screenshots, and a system folder.
// --help and -h end the process by design, so they are left out.
#include <cstring>
#include <vector>
#include "fuzz/fuzz_data.h"
#include "main/main_internal.h"

namespace {

bool from(const char *text, const std::vector<char *> &argv, const char *fallback) {
    if (text == fallback) return true;
    for (char *a : argv)
        if (text == a) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> args{"tavrinox"};
    std::string arg;
    for (size_t i = 0; i < size && args.size() < 400; i++) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += char(data[i]);
        }
    }
    if (!arg.empty()) args.push_back(arg);
    std::vector<char *> argv;
    for (std::string &a : args) {
        if (a == "--help" || a == "-h") return 0;
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    run_options options;
    const int status = parse_options(int(args.size()), argv.data(), &options);
    FUZZ_CHECK(status == 0 || status == 2);
    if (status == 0) {
        FUZZ_CHECK(options.bios_path != nullptr);
        FUZZ_CHECK(options.screenshot_count >= 0 && options.screenshot_count <= MAX_SCREENSHOTS);
        FUZZ_CHECK(from(options.rom_path, argv, nullptr) || std::strcmp(options.rom_path, "roms") == 0);
        FUZZ_CHECK(from(options.bios_path, argv, options.rom_path));
        FUZZ_CHECK(from(options.bios_name, argv, nullptr) || std::strcmp(options.bios_name, "base-prog.rom") == 0);
        for (int i = 0; i < options.screenshot_count; i++) FUZZ_CHECK(options.screenshots[i].path != nullptr);
        for (int32_t flag : {options.headless, options.interp, options.verify, options.mute, options.fullscreen})
            FUZZ_CHECK(flag == 0 || flag == 1);
        if (options.rtc_text) {
            rtc_time t;
            if (parse_rtc(options.rtc_text, &t) == 0) {
                FUZZ_CHECK(t.year >= 1970 && t.year <= 2099 && t.month >= 1 && t.month <= 12);
                FUZZ_CHECK(t.day >= 1 && t.day <= 31 && t.hour >= 0 && t.hour <= 23);
                FUZZ_CHECK(t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59);
            }
        }
    }
    return 0;
}
