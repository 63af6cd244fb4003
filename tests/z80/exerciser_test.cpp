// Runs the zexdoc and zexall instruction exercisers to the end on a minimal
// CP/M host: the program loads at 0x0100, BDOS is a RET at 0x0005 whose
// functions 2 (character in E) and 9 ('$'-terminated string at DE) the host
// serves when PC gets there, and a jump to 0x0000 ends the run. All 67
// groups must run and report OK.

#include "z80.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

uint8_t cpm_mem[65536];

uint8_t cpm_read(void *, uint16_t a) { return cpm_mem[a]; }
void cpm_write(void *, uint16_t a, uint8_t v) { cpm_mem[a] = v; }
uint8_t cpm_in(z80_state *, uint8_t) { return 0xFF; }
void cpm_out(z80_state *, uint8_t, uint8_t) {}

struct exerciser_result {
    std::string output;
    uint64_t tstates = 0;
};

bool run_exerciser(const fs::path &path, exerciser_result &result)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fill(std::begin(cpm_mem), std::end(cpm_mem), 0);
    std::copy(program.begin(), program.end(), cpm_mem + 0x100);
    cpm_mem[0x0005] = 0xC9; // BDOS entry: RET
    cpm_mem[0x0006] = 0x00; // the word at 6 is the top of memory, where the program puts its stack
    cpm_mem[0x0007] = 0xF0;

    z80_state z;
    z80_init(&z);
    z.mem_read = cpm_read;
    z.mem_write = cpm_write;
    z.port_in = cpm_in;
    z.port_out = cpm_out;
    z.pc = 0x0100;
    z.sp = 0xF000;
    for (;;) {
        if (z.pc == 0x0005) {
            if (z.c == 2) {
                result.output += (char)z.e;
            } else if (z.c == 9) {
                for (uint16_t a = (uint16_t)(z.d << 8 | z.e); cpm_mem[a] != '$'; a++)
                    result.output += (char)cpm_mem[a];
            }
        } else if (z.pc == 0x0000) {
            break;
        }
        z80_step(&z);
    }
    result.tstates = z.tstates;
    return true;
}

size_t count(const std::string &text, const std::string &word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        n++;
    return n;
}

class Exerciser : public ::testing::TestWithParam<std::string> {};

TEST_P(Exerciser, EveryGroupReportsOk)
{
    fs::path path = fs::path(Z80_TESTDATA_DIR) / "z80-programs" / (GetParam() + ".com");
    if (!fs::exists(path))
        GTEST_SKIP() << "no exerciser at " << path;
    exerciser_result result;
    ASSERT_TRUE(run_exerciser(path, result));
    std::printf("%s\n%s: %llu T-states\n", result.output.c_str(), GetParam().c_str(),
                (unsigned long long)result.tstates);
    EXPECT_NE(result.output.find("Tests complete"), std::string::npos) << result.output;
    EXPECT_EQ(count(result.output, "ERROR"), 0u) << result.output;
    // Each group prints its name padded with dots, then "OK" or "ERROR".
    // Both programs run 67 groups; a cut-down build runs fewer and fails here.
    EXPECT_EQ(count(result.output, "..  "), 67u) << result.output;
    EXPECT_EQ(count(result.output, "  OK"), 67u) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Programs, Exerciser, ::testing::Values("zexdoc", "zexall"),
                         [](const auto &info) { return info.param; });

} // namespace
