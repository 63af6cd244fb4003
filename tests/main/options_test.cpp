// The command-line parse, the usage text and the --rtc test.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "main/main_internal.h"

namespace {

// argv storage that lives as long as the options that point into it.
struct parsed {
    // The strings behind argv. run_options keeps plain pointers into their characters, so this
    // vector must stay unchanged once argv has been filled.
    std::vector<std::string> args;
    std::vector<char *> argv;
    run_options options{};
    int status = -1;
    std::string err;
};

// Runs parse_options on a writable copy of args with the program name put in front. The result may
// be returned or moved, because a moved vector hands over its buffer and the strings keep their
// addresses. In a copy, argv and options would still point into the original.
parsed parse(std::vector<std::string> args) {
    parsed p;
    p.args = std::move(args);
    p.args.insert(p.args.begin(), "tavrinox");
    // Pointers are taken only after the insert above, which shifts the strings and may reallocate
    // them. A short string can hold its characters inside the object itself, so shifting it would
    // leave an earlier pointer stale.
    for (std::string &a : p.args) p.argv.push_back(a.data());
    // The closing null follows the C convention for argv and is not counted: argc comes from
    // args.size(), not argv.size().
    p.argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    p.status = parse_options((int)p.args.size(), p.argv.data(), &p.options);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

// Compared as a whole, so a change to the printed usage must be repeated here to the letter. The
// name "prog" starts at offset 7, right after "usage: "; the error test further down relies on
// that position.
const char expected_usage[] =
    "usage: prog [options]\n"
    "  --rom-path DIR        game ROM files (default: roms)\n"
    "  --bios-path DIR       system ROM files (default: the ROM path)\n"
    "  --bios FILE           system ROM (default: base-prog.rom, KRX Asia/Europe)\n"
    "  --headless            no window; run as fast as possible\n"
    "  --record FILE.mp4     pipe frames to ffmpeg\n"
    "  --frames N            stop after N frames\n"
    "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
    "  --input FILE          scripted input (see docs/running.md)\n"
    "  --interp              run everything in the interpreter\n"
    "  --verify              re-run every recompiled block in the interpreter and compare\n"
    "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
    "  --scale N             window scale (default 3)\n"
    "  --fullscreen          start fullscreen (F11 toggles)\n"
    "  --rtc YYYY-MM-DDTHH:MM:SS  fixed calendar time for reproducible runs\n"
    "  --wav FILE            write the audio to a WAV file\n"
    "  --mute                no sound from the window\n";

// The usage goes to stderr, and the name passed in appears in the first line as given.
TEST(Usage, IsTheSeventeenLinesWithTheProgramName) {
    testing::internal::CaptureStderr();
    print_usage("prog");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_usage);
}

TEST(Parse, NoArgumentsKeepsEveryDefault) {
    parsed p = parse({});
    ASSERT_EQ(p.status, 0);
    // No option was given, so bios_path shows "roms" by following rom_path. A frames value of -1
    // sets no limit, whereas 0 would run no frame at all.
    const run_options &o = p.options;
    EXPECT_STREQ(o.rom_path, "roms");
    EXPECT_STREQ(o.bios_path, "roms");
    EXPECT_STREQ(o.bios_name, "base-prog.rom");
    EXPECT_EQ(o.frames, -1);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.record_path, nullptr);
    EXPECT_EQ(o.input_path, nullptr);
    EXPECT_EQ(o.dump_misses_path, nullptr);
    EXPECT_EQ(o.wav_path, nullptr);
    EXPECT_EQ(o.rtc_text, nullptr);
    // The OR of the five flags is zero only if each of them is zero.
    EXPECT_EQ(o.headless | o.interp | o.verify | o.mute | o.fullscreen, 0);
    EXPECT_EQ(o.screenshot_count, 0);
    EXPECT_EQ(p.err, "");
}

// Each text and number here is distinct, so a value stored in the wrong field fails its
// comparison. The flags must be exactly 1, not merely nonzero.
TEST(Parse, EveryOptionReachesItsField) {
    parsed p = parse({"--rom-path", "g", "--bios-path", "s", "--bios", "b.rom", "--headless", "--record", "r.mp4",
                      "--frames", "12", "--input", "i.txt", "--interp", "--verify", "--dump-misses", "m.txt",
                      "--scale", "2", "--fullscreen", "--rtc", "2001-02-03T04:05:06", "--wav", "w.wav", "--mute"});
    ASSERT_EQ(p.status, 0) << p.err;
    const run_options &o = p.options;
    EXPECT_STREQ(o.rom_path, "g");
    EXPECT_STREQ(o.bios_path, "s");
    EXPECT_STREQ(o.bios_name, "b.rom");
    EXPECT_STREQ(o.record_path, "r.mp4");
    EXPECT_STREQ(o.input_path, "i.txt");
    EXPECT_STREQ(o.dump_misses_path, "m.txt");
    EXPECT_STREQ(o.rtc_text, "2001-02-03T04:05:06");
    EXPECT_STREQ(o.wav_path, "w.wav");
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(o.scale, 2);
    EXPECT_EQ(o.headless, 1);
    EXPECT_EQ(o.interp, 1);
    EXPECT_EQ(o.verify, 1);
    EXPECT_EQ(o.fullscreen, 1);
    EXPECT_EQ(o.mute, 1);
}

// The system folder can be derived only after the last argument has been read: filled in at the
// first --rom-path, it would still be "first" here.
TEST(Parse, SystemFolderDefaultsToTheFinalRomPath) {
    parsed p = parse({"--rom-path", "first", "--headless", "--rom-path", "last"});
    ASSERT_EQ(p.status, 0);
    EXPECT_STREQ(p.options.bios_path, "last");
    // An explicit --bios-path wins even when --rom-path follows it. The temporary result, which
    // owns the characters behind bios_path, lives until the comparison is done.
    EXPECT_STREQ(parse({"--bios-path", "sys", "--rom-path", "game"}).options.bios_path, "sys");
}

// The argument after a value option is consumed without a look at it. If --help were recognised
// here, parse_options would end the whole test process instead of returning.
TEST(Parse, ValueIsTakenWhateverItBeginsWith) {
    parsed p = parse({"--input", "--help", "--rom-path", "-h"});
    ASSERT_EQ(p.status, 0);
    EXPECT_STREQ(p.options.input_path, "--help");
    EXPECT_STREQ(p.options.rom_path, "-h");
    EXPECT_EQ(p.err, "");
}

// One text given to both --frames and --scale, with the value each must end up with. The two
// differ where the scale is clamped: "-7" stays -7 for frames and becomes 1 for scale.
struct number_case {
    const char *text;
    int64_t frames;
    int32_t scale;
};

// Both convert like strtol; a scale outside 1 to 51 is brought into range.
TEST(Parse, NumbersConvertLikeStrtol) {
    const number_case cases[] = {
        {"5", 5, 5},
        {"  -7", -7, 1},
        {"+9", 9, 9},
        {"12abc", 12, 12},
        {"abc", 0, 1},
        {"", 0, 1},
        {"8589934597", 8589934597LL, 51},  // 2^33 + 5: 64 bits for frames; no wrap to 5 for scale
    };
    // Text without digits is no error: "abc" gives 0 frames, and the same 0 as a scale is raised
    // to 1. The warnings this causes are left to the next test.
    for (const number_case &c : cases) {
        parsed p = parse({"--frames", c.text, "--scale", c.text});
        ASSERT_EQ(p.status, 0) << c.text;
        EXPECT_EQ(p.options.frames, c.frames) << c.text;
        EXPECT_EQ(p.options.scale, c.scale) << c.text;
    }
}

// The window is 320 N x 224 N: a scale of 0 or less, or one whose window SDL
// cannot make or whose size passes 32 bits, is clamped with one warning.
TEST(Parse, ScaleOutsideOneToFiftyOneIsClampedWithAWarning) {
    // Both ends of the range pass silently. Scale 51 makes a window of 16320 x 11424 and scale 52
    // would make 16640 x 11648. The warning quotes the number as converted, before clamping, so it
    // has to be formatted from the wide value.
    const struct {
        const char *text;
        int32_t scale;
        const char *err;
    } cases[] = {
        {"1", 1, ""},
        {"51", 51, ""},
        {"0", 1, "warning: --scale 0 is outside 1 to 51; using 1\n"},
        {"-3", 1, "warning: --scale -3 is outside 1 to 51; using 1\n"},
        {"52", 51, "warning: --scale 52 is outside 1 to 51; using 51\n"},
        {"6710887", 51, "warning: --scale 6710887 is outside 1 to 51; using 51\n"},  // 320 N past 2^31
        {"4294967299", 51, "warning: --scale 4294967299 is outside 1 to 51; using 51\n"},  // 2^32 + 3
    };
    for (const auto &c : cases) {
        parsed p = parse({"--scale", c.text});
        ASSERT_EQ(p.status, 0) << c.text;
        EXPECT_EQ(p.options.scale, c.scale) << c.text;
        // The whole captured text is compared, so a second warning or a stray one for a valid
        // scale fails. The status stays 0 because clamping does not stop the run.
        EXPECT_EQ(p.err, c.err) << c.text;
    }
}

// A later value overwrites the earlier one, and a repeated flag stays 1 instead of counting up to
// 2.
TEST(Parse, RepeatedValueOptionKeepsTheFinalValue) {
    parsed p = parse({"--frames", "5", "--frames", "7", "--headless", "--headless"});
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.options.frames, 7);
    EXPECT_EQ(p.options.headless, 1);
}

// The argument is split at its first colon, so "4:c:d.png" means frame 4 and path "c:d.png". An
// empty number reads as 0, while an empty path and a negative frame are stored as they are. Two
// shots of one frame stay separate entries.
TEST(Parse, ScreenshotsKeepCommandLineOrder) {
    parsed p = parse({"--screenshot", "10:a.png", "--screenshot", "10:b.png", "--screenshot", ":zero.png",
                      "--screenshot", "3:", "--screenshot", "4:c:d.png", "--screenshot", "-2:neg.png"});
    ASSERT_EQ(p.status, 0);
    struct row {
        int64_t frame;
        const char *path;
    } expected[] = {{10, "a.png"}, {10, "b.png"}, {0, "zero.png"}, {3, ""}, {4, "c:d.png"}, {-2, "neg.png"}};
    // Stops the test on a wrong count, so the loop below compares only entries that the parse has
    // filled.
    ASSERT_EQ(p.options.screenshot_count, 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(p.options.screenshots[i].frame, expected[i].frame) << i;
        EXPECT_STREQ(p.options.screenshots[i].path, expected[i].path) << i;
    }
}

// The option block holds at most 64 screenshots. The 65th is a command-line error with status 2,
// not an entry that is quietly dropped.
TEST(Parse, SixtyFourScreenshotsFitAndTheNextFails) {
    std::vector<std::string> args;
    for (int i = 0; i < 64; i++) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(i) + ":f.png");
    }
    // parse takes its list by value, so ok keeps its own strings and args can grow afterwards.
    parsed ok = parse(args);
    ASSERT_EQ(ok.status, 0);
    EXPECT_EQ(ok.options.screenshot_count, 64);
    EXPECT_EQ(ok.options.screenshots[63].frame, 63);
    args.push_back("--screenshot");
    args.push_back("64:f.png");
    parsed full = parse(args);
    EXPECT_EQ(full.status, 2);
    // rfind with position 0 can match only at the start of the text, so this checks that nothing
    // is printed ahead of the usage.
    EXPECT_EQ(full.err.rfind("usage: tavrinox [options]\n", 0), 0u);
}

// Each error gives status 2 and the bare usage, with no line naming the bad argument. Parsing
// stops at the first error: in the last case, reaching --help would end the test process with code
// 0.
TEST(Parse, CommandLineErrorsPrintUsageAndGiveTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frames"},                       // value option as the final argument
        {"--headless", "--rom-path"},
        {"--screenshot", "10.png"},         // no colon
        {"--bogus"},
        {"roms"},                           // no positional arguments
        {"--Headless"},                     // exact case
        {"--frames=5"},                     // no joined forms
        {"--rom"},                          // no prefixes
        {"-H"},
        {"--bogus", "--help"},              // the earlier error wins
    };
    for (const auto &args : cases) {
        parsed p = parse(args);
        EXPECT_EQ(p.status, 2) << args[0];
        // Swaps the name by position, seven characters in and four long, because "prog" also
        // occurs in the default system ROM name, which must stay.
        EXPECT_EQ(p.err, std::string(expected_usage).replace(7, 4, "tavrinox")) << args[0];
    }
}

// Help ends the process from inside parse_options, so the call runs in a death-test child. The
// --bogus after it would give status 2 if it were read, so exit code 0 shows that parsing stopped
// at the help option.
TEST(ParseDeathTest, HelpPrintsUsageAndExitsZeroAtOnce) {
    for (const char *help : {"--help", "-h"}) {
        // These are string literals, which must not be written to, so the casts hold only while
        // the parser just reads argv.
        char *argv[] = {(char *)"tavrinox", (char *)"--headless", (char *)help, (char *)"--bogus", nullptr};
        run_options options;
        EXPECT_EXIT(parse_options(4, argv, &options), testing::ExitedWithCode(0),
                    "^usage: tavrinox \\[options\\]\n  --rom-path DIR");
    }
}

// The want field is read only when ok is true; rejected texts leave it zeroed.
struct rtc_case {
    const char *text;
    bool ok;
    rtc_time want;
};

TEST(Rtc, RangesAndForms) {
    // Each field is checked against a fixed range, without regard to the others, which is why 31
    // February passes. Fields may carry blanks, a plus sign or extra zeros, and text after the
    // seconds is ignored, but the separators must match exactly: a space in place of the T fails.
    const rtc_case cases[] = {
        {"1970-01-01T00:00:00", true, {1970, 1, 1, 0, 0, 0}},
        {"2099-12-31T23:59:59", true, {2099, 12, 31, 23, 59, 59}},
        {"2024-2-31T3:4:5", true, {2024, 2, 31, 3, 4, 5}},  // day 31 of any month, no leading zeros
        {"2023-04-31T12:00:00", true, {2023, 4, 31, 12, 0, 0}},
        {" 2000-01-02T03:04:05trailing", true, {2000, 1, 2, 3, 4, 5}},
        {"1999-+6-07T08:09:10", true, {1999, 6, 7, 8, 9, 10}},
        {"1969-12-31T23:59:59", false, {}},
        {"2100-01-01T00:00:00", false, {}},
        {"2000-13-01T00:00:00", false, {}},
        {"2000-00-01T00:00:00", false, {}},
        {"2000-01-32T00:00:00", false, {}},
        {"2000-01-00T00:00:00", false, {}},
        {"2000-01-01T24:00:00", false, {}},
        {"2000-01-01T00:60:00", false, {}},
        {"2000-01-01T00:00:60", false, {}},
        {"2000-01-01T-1:00:00", false, {}},
        {"2000-01-01T00:00", false, {}},
        // Fields past 32 bits must not wrap into range (2^32 + 1970, 2^32 + 1).
        {"4294969266-01-01T00:00:00", false, {}},
        {"2000-4294967297-01T00:00:00", false, {}},
        {"2000-01-01T00:00:99999999999999999999999", false, {}},
        {"0002000-01-01T00:00:00", true, {2000, 1, 1, 0, 0, 0}},
        {"2000-01-01 00:00:00", false, {}},
        {"", false, {}},
    };
    for (const rtc_case &c : cases) {
        // No valid field is -9, so a field that a successful parse forgot to store shows up in the
        // comparisons.
        rtc_time t{-9, -9, -9, -9, -9, -9};
        testing::internal::CaptureStderr();
        int result = parse_rtc(c.text, &t);
        std::string err = testing::internal::GetCapturedStderr();
        if (c.ok) {
            ASSERT_EQ(result, 0) << c.text;
            EXPECT_EQ(err, "") << c.text;
            EXPECT_EQ(t.year, c.want.year) << c.text;
            EXPECT_EQ(t.month, c.want.month) << c.text;
            EXPECT_EQ(t.day, c.want.day) << c.text;
            EXPECT_EQ(t.hour, c.want.hour) << c.text;
            EXPECT_EQ(t.minute, c.want.minute) << c.text;
            EXPECT_EQ(t.second, c.want.second) << c.text;
        } else {
            // All rejected texts give the same result and message, whichever field is at fault.
            // What t holds afterwards is not checked.
            EXPECT_EQ(result, -1) << c.text;
            EXPECT_EQ(err, "error: --rtc wants YYYY-MM-DDTHH:MM:SS\n") << c.text;
        }
    }
}

}  // namespace
