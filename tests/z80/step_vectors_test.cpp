// Runs every single-instruction vector of the shared Z80 set through one
// z80_step and compares registers, flags, MEMPTR, Q, interrupt state, memory,
// port traffic and the T-state count. Skipped field: "p" (the latch behind
// the P/V quirk of LD A,I/LD A,R when an interrupt is accepted right after),
// which the kit does not model. The port callbacks receive only the low byte
// of the port address, so that byte is compared.

#include "json_reader.h"
#include "z80.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The build supplies Z80_TESTDATA_DIR; when this directory is absent the tests skip.
const fs::path steps_dir = fs::path(Z80_TESTDATA_DIR) / "z80-steps";

struct port_event {
    uint8_t port;
    uint8_t value;
    char dir; // 'r' or 'w'
};

// State behind the callbacks, which ignore their context arguments and reach it through the single
// global instance. check_test must therefore reset it for each vector, and vectors cannot run in
// parallel within one process.
struct vector_machine {
    uint8_t mem[65536];
    // Addresses in write order, duplicates included; check_test looks each one up in the vector's
    // final memory.
    std::vector<uint16_t> written;
    std::vector<port_event> ports;
    std::vector<uint8_t> inputs; // values the "r" entries of the vector deliver, in order
    size_t next_input = 0;
};

vector_machine machine;

uint8_t vm_read(void *, uint16_t a) { return machine.mem[a]; }

void vm_write(void *, uint16_t a, uint8_t v)
{
    machine.mem[a] = v;
    machine.written.push_back(a);
}

uint8_t vm_in(z80_state *, uint8_t port)
{
    // A read beyond the queued inputs gets 0xFF. It is still logged, so it shows up as a wrong
    // number of port accesses.
    uint8_t v = machine.next_input < machine.inputs.size() ? machine.inputs[machine.next_input] : 0xFF;
    machine.next_input++;
    machine.ports.push_back({port, v, 'r'});
    return v;
}

void vm_out(z80_state *, uint8_t port, uint8_t v) { machine.ports.push_back({port, v, 'w'}); }

// A missing member gives -1. When comparing, that differs from any non-negative register value and
// is reported; when loading, the casts turn it into 0xFF or 0xFFFF.
int field(const json_value &regs, const char *name)
{
    const json_value *v = regs.get(name);
    return v ? v->as_int() : -1;
}

void load_state(z80_state &z, const json_value &in)
{
    // Comes first so that it cannot overwrite the values set below. The T-state count is not
    // loaded from the vector, so comparing it later relies on this call starting it at 0.
    z80_init(&z);
    z.mem_read = vm_read;
    z.mem_write = vm_write;
    z.port_in = vm_in;
    z.port_out = vm_out;
    z.pc = (uint16_t)field(in, "pc");
    z.sp = (uint16_t)field(in, "sp");
    z.a = (uint8_t)field(in, "a");
    z.f = (uint8_t)field(in, "f");
    z.b = (uint8_t)field(in, "b");
    z.c = (uint8_t)field(in, "c");
    z.d = (uint8_t)field(in, "d");
    z.e = (uint8_t)field(in, "e");
    z.h = (uint8_t)field(in, "h");
    z.l = (uint8_t)field(in, "l");
    z.i = (uint8_t)field(in, "i");
    z.r = (uint8_t)field(in, "r");
    z.wz = (uint16_t)field(in, "wz");
    z.ix = (uint16_t)field(in, "ix");
    z.iy = (uint16_t)field(in, "iy");
    // The alternate set is held as 16-bit pairs, while the main registers are loaded a byte at a
    // time.
    z.af_alt = (uint16_t)field(in, "af_");
    z.bc_alt = (uint16_t)field(in, "bc_");
    z.de_alt = (uint16_t)field(in, "de_");
    z.hl_alt = (uint16_t)field(in, "hl_");
    z.im = (uint8_t)field(in, "im");
    z.iff1 = (uint8_t)field(in, "iff1");
    z.iff2 = (uint8_t)field(in, "iff2");
    z.ei_delay = (uint8_t)field(in, "ei");
    z.q = (uint8_t)field(in, "q");
}

// Compares one test; appends a line per difference to report.
void check_test(const json_value &t, std::string &report)
{
    // These pointers are used unchecked, so a vector must have initial, final and name, as well as
    // cycles and both ram lists. Only ports may be missing.
    const json_value &init = *t.get("initial");
    const json_value &fin = *t.get("final");
    const std::string &name = t.get("name")->text;

    // A vector lists only the cells it cares about; clearing the rest stops bytes from the
    // previous vector leaking into this one.
    std::memset(machine.mem, 0, sizeof machine.mem);
    machine.written.clear();
    machine.ports.clear();
    machine.inputs.clear();
    machine.next_input = 0;
    for (const auto &cell : init.get("ram")->items)
        machine.mem[cell.items[0].as_int()] = (uint8_t)cell.items[1].as_int();
    // Each entry is address, value, direction. The read values are queued before the step because
    // vm_in hands them out during it: entries (0x1234, 0x5A, "r") and (0x1234, 0x07, "w") queue
    // just 0x5A.
    const json_value *ports = t.get("ports");
    if (ports)
        for (const auto &p : ports->items)
            if (p.items[2].text == "r")
                machine.inputs.push_back((uint8_t)p.items[1].as_int());

    z80_state z;
    load_state(z, init);
    z80_step(&z);

    std::ostringstream out;
    // Collects a line instead of stopping, so one vector can report all its differences together.
    auto expect = [&](const char *what, int got, int want) {
        if (got != want)
            out << name << ": " << what << " = " << got << ", expected " << want << "\n";
    };
    expect("pc", z.pc, field(fin, "pc"));
    expect("sp", z.sp, field(fin, "sp"));
    expect("a", z.a, field(fin, "a"));
    expect("f", z.f, field(fin, "f"));
    expect("b", z.b, field(fin, "b"));
    expect("c", z.c, field(fin, "c"));
    expect("d", z.d, field(fin, "d"));
    expect("e", z.e, field(fin, "e"));
    expect("h", z.h, field(fin, "h"));
    expect("l", z.l, field(fin, "l"));
    expect("i", z.i, field(fin, "i"));
    expect("r", z.r, field(fin, "r"));
    expect("wz", z.wz, field(fin, "wz"));
    expect("ix", z.ix, field(fin, "ix"));
    expect("iy", z.iy, field(fin, "iy"));
    expect("af_", z.af_alt, field(fin, "af_"));
    expect("bc_", z.bc_alt, field(fin, "bc_"));
    expect("de_", z.de_alt, field(fin, "de_"));
    expect("hl_", z.hl_alt, field(fin, "hl_"));
    expect("im", z.im, field(fin, "im"));
    expect("iff1", z.iff1, field(fin, "iff1"));
    expect("iff2", z.iff2, field(fin, "iff2"));
    expect("ei", z.ei_delay, field(fin, "ei"));
    expect("q", z.q, field(fin, "q"));
    // The vector has one cycles entry per T-state, so the array's length is the expected count:
    // four entries mean 4.
    expect("t-states", (int)z.tstates, (int)t.get("cycles")->items.size());

    std::vector<uint16_t> final_addresses;
    for (const auto &cell : fin.get("ram")->items) {
        int a = cell.items[0].as_int();
        final_addresses.push_back((uint16_t)a);
        if (machine.mem[a] != cell.items[1].as_int())
            out << name << ": ram[" << a << "] = " << (int)machine.mem[a] << ", expected "
                << cell.items[1].as_int() << "\n";
    }
    // Catches stray writes, which the loop above cannot see because it visits only listed cells. A
    // write to an unlisted address is reported even if it stored the value already there.
    for (uint16_t a : machine.written)
        if (std::find(final_addresses.begin(), final_addresses.end(), a) == final_addresses.end())
            out << name << ": write to " << a << " not in the final memory\n";

    // With no ports member the expected count is 0, so the loop below never touches the null
    // pointer.
    size_t want_ports = ports ? ports->items.size() : 0;
    // The counts must agree before the entries are compared, since the loop indexes both lists
    // with the same k.
    if (machine.ports.size() != want_ports) {
        out << name << ": " << machine.ports.size() << " port accesses, expected " << want_ports << "\n";
    } else {
        for (size_t k = 0; k < want_ports; k++) {
            const json_value &p = ports->items[k];
            const port_event &e = machine.ports[k];
            // Accesses are matched in order, the k-th with the k-th. An expected address of 0x1234
            // is cut to 0x34, as the callback gets only that byte.
            if (e.port != (p.items[0].as_int() & 0xFF) || e.value != p.items[1].as_int() ||
                e.dir != p.items[2].text[0])
                out << name << ": port access " << k << " = " << (int)e.port << "/" << (int)e.value << "/"
                    << e.dir << ", expected " << (p.items[0].as_int() & 0xFF) << "/" << p.items[1].as_int()
                    << "/" << p.items[2].text << "\n";
        }
    }
    // Nothing is appended when all matches; the caller takes an empty report as a pass.
    report += out.str();
}

bool read_file(const fs::path &path, std::string &text)
{
    // Binary mode keeps the bytes as stored, without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

// File names spell the opcode bytes ("dd cb __ 46.json"); the groups follow
// the opcode pages.
std::string group_of(const std::string &file)
{
    // rfind with position 0 matches only at the start of the name. The two cb pages must be tested
    // before plain dd and fd: "dd cb __ 46.json" also begins with "dd ". A name such as "00.json"
    // matches no prefix and falls to main.
    if (file.rfind("dd cb", 0) == 0) return "ddcb";
    if (file.rfind("fd cb", 0) == 0) return "fdcb";
    if (file.rfind("cb ", 0) == 0) return "cb";
    if (file.rfind("dd ", 0) == 0) return "dd";
    if (file.rfind("fd ", 0) == 0) return "fd";
    if (file.rfind("ed ", 0) == 0) return "ed";
    return "main";
}

// The parameter is a group name, compared with what group_of returns.
class StepVectors : public ::testing::TestWithParam<std::string> {};

TEST_P(StepVectors, MatchRegistersMemoryPortsAndTiming)
{
    if (!fs::is_directory(steps_dir))
        GTEST_SKIP() << "no test vectors at " << steps_dir;
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(steps_dir))
        if (entry.path().extension() == ".json" && group_of(entry.path().filename().string()) == GetParam())
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the first reported failures the same on each
    // run.
    std::sort(files.begin(), files.end());
    // A missing directory skips, but a directory with no file for this group fails, so an
    // incomplete set does not pass unnoticed.
    ASSERT_FALSE(files.empty());

    size_t tests = 0, failed = 0;
    std::string first_failures;
    for (const auto &path : files) {
        std::string text, error;
        ASSERT_TRUE(read_file(path, text)) << path;
        json_value doc;
        // An unreadable or malformed file ends the test for the whole group, leaving its later
        // files unrun.
        ASSERT_TRUE(json_parse(text, doc, error)) << path << ": " << error;
        for (const auto &t : doc.items) {
            std::string report;
            check_test(t, report);
            tests++;
            if (!report.empty()) {
                failed++;
                // Only the first 20 failing vectors keep their text, so a broken instruction does
                // not flood the output; failed still counts them all.
                if (failed <= 20)
                    first_failures += report;
            }
        }
    }
    // Checked once after all files, so the message gives the group's full totals.
    EXPECT_EQ(failed, 0u) << failed << " of " << tests << " vectors differ; first ones:\n" << first_failures;
}

// Each value must be a string group_of can return, or its file list stays empty and the test
// fails. The values also serve as test names, which googletest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Pages, StepVectors, ::testing::Values("main", "cb", "ed", "dd", "fd", "ddcb", "fdcb"),
                         [](const auto &info) { return info.param; });

} // namespace
