// Runs the single-instruction vectors of a microcoded 68000 model through
// the kit and compares registers, SR, PC, memory and, where our timing
// follows the published table, the clocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "m68k.h"
#include "test_bus.h"
#include "vector_file.h"

namespace {

const char* const reg_names[19] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "A0", "A1",
                                   "A2", "A3", "A4", "A5", "A6", "USP", "SSP", "SR", "PC"};

// Byte addresses stored to by the case in progress. run_case empties it first, then uses it to
// find stray writes and to zero memory again.
std::set<uint32_t> written;

// Installed as the bus hook, which carries no context pointer, so the result goes to a global.
// Accesses are split into bytes: a long write at 0x1000 adds 0x1000 to 0x1003.
void note_write(const test_bus::access& a) {
    if (a.what != test_bus::write_data) return;
    for (uint32_t i = 0; i < a.size; i++) written.insert((a.address + i) & 0xFFFFFF);
}

struct outcome {
    std::string mismatch;  // registers other than SR, PC and memory
    // Kept out of mismatch so that the rules can excuse single SR bits.
    uint32_t sr, want_sr;
    int cycles;
    std::vector<uint32_t> byte_reads;
};

// Expects memory to be all zero on entry and leaves it so on exit. Loads the initial state,
// executes, and describes each difference as text; SR and clocks are handed back raw for the
// caller to judge under the rules.
outcome run_case(const vector_case& c) {
    using namespace test_bus;
    for (auto& [a, v] : c.initial.ram) put16(a, v);
    const uint32_t* in = c.initial.regs;
    // SR goes first because its supervisor bit decides which stack pointer A7 stands for, so the
    // mode is settled before USP and SSP are loaded.
    m68k_set_reg(M68K_REG_SR, in[17]);
    // Relies on the kit numbering D0-D7 and A0-A6 as 0 to 14, the same order as the vectors.
    for (int i = 0; i < 15; i++) m68k_set_reg(i, in[i]);
    m68k_set_reg(M68K_REG_USP, in[15]);
    m68k_set_reg(M68K_REG_SSP, in[16]);
    // Undoes the prefetch offset: a vector PC of 0xC04 means the instruction sits at 0xC00.
    m68k_set_reg(M68K_REG_PC, in[18] - 4);
    m68k_set_irq(0);
    // Clears a stop left by an earlier case; the value is read again below to choose the PC
    // offset.
    m68k_stop_word = 0;
    written.clear();
    log.clear();
    logging = true;
    hook = note_write;
    // A budget of one clock is spent by the first instruction, and the returned count is taken as
    // its cost.
    int cycles = m68k_execute(1);
    hook = nullptr;
    logging = false;

    outcome o{{}, m68k_get_reg(nullptr, M68K_REG_SR), c.final_state.regs[17], cycles, {}};
    for (auto& a : log)
        if (a.what == read_data && a.size == 1) o.byte_reads.push_back(a.value);
    uint32_t got[19];
    for (int i = 0; i < 15; i++) got[i] = m68k_get_reg(nullptr, i);
    got[15] = m68k_get_reg(nullptr, M68K_REG_USP);
    got[16] = m68k_get_reg(nullptr, M68K_REG_SSP);
    // Filled with the wanted value so that the register loop below never reports SR.
    got[17] = o.want_sr;
    // The 68000 reports the address of its next prefetch, 4 past the next
    // instruction; a stopped 68000 does not refill its queue.
    got[18] = m68k_get_reg(nullptr, M68K_REG_PC) + (m68k_stop_word ? 0 : 4);
    char buf[160];
    for (int i = 0; i < 19; i++) {
        if (got[i] != c.final_state.regs[i]) {
            std::snprintf(buf, sizeof buf, " %s %08X want %08X", reg_names[i], got[i], c.final_state.regs[i]);
            o.mismatch += buf;
        }
    }
    // Each listed word covers two bytes. A write to any other byte is stray even if it left the
    // value unchanged, which comparing memory alone would miss.
    std::set<uint32_t> listed;
    for (auto& [a, v] : c.final_state.ram) {
        listed.insert(a & 0xFFFFFF);
        listed.insert((a + 1) & 0xFFFFFF);
        uint16_t m = get16(a);
        if (m != v) {
            std::snprintf(buf, sizeof buf, " [%06X] %04X want %04X", a, m, v);
            o.mismatch += buf;
        }
    }
    for (uint32_t a : written) {
        if (!listed.count(a)) {
            std::snprintf(buf, sizeof buf, " stray write at %06X", a);
            o.mismatch += buf;
        }
    }
    // Zeroing just the touched places restores the entry condition without clearing 16 MB per
    // case. Stray writes must be included, or they would leak into later cases.
    for (auto& [a, v] : c.initial.ram) put16(a, 0);
    for (auto& [a, v] : c.final_state.ram) put16(a, 0);
    for (uint32_t a : written) memory[a] = 0;
    return o;
}

// The BCD operands: registers for the register forms, else the bytes read.
std::vector<uint32_t> bcd_operands(const std::string& form, uint32_t op, const vector_case& c, const outcome& o) {
    const uint32_t* r = c.initial.regs;
    // NBCD has an ordinary effective address, so mode 0 in bits 3-5 means a data register. The
    // two-operand forms below have a single bit 3 that selects memory.
    if (form == "NBCD") {
        if (((op >> 3) & 7) == 0) return {r[op & 7] & 0xFF};
        return o.byte_reads;
    }
    if (op & 8) return o.byte_reads;
    // Source first, then destination: 0xC300 is ABCD D0,D1 and gives the low bytes of D0 and D1.
    return {r[op & 7] & 0xFF, r[(op >> 9) & 7] & 0xFF};
}

// What a skip rule may look at.
struct case_view {
    // form and c are references, so a view must not outlive the case it was built for.
    const std::string& form;
    uint32_t op;  // the instruction word
    const vector_case& c;
    int kit_cycles;
    std::vector<uint32_t> operand_bytes;  // BCD operands as the kit read them
};

// An excuse for a known difference. All rules that match a case are combined, so one form may
// appear in several, and their order in the table has no effect on the verdict.
struct rule {
    const char* forms;  // space-separated form names
    const char* reason;
    bool (*applies)(const case_view&);
    uint32_t sr_ignore;  // SR bits not compared
    bool skip_case;      // nothing compared
    bool skip_clocks;
};

int ea_mode_of(uint32_t op) { return (op >> 3) & 7; }
// Mode 7 with register 4 is the immediate operand: 0xD07C, ADD.W #imm,D0, ends in 0x3C.
bool imm_source(uint32_t op) { return (op & 63) == 0x3C; }
bool register_source(uint32_t op) { return ea_mode_of(op) <= 1; }
int line_of(uint32_t op) { return op >> 12; }
int opmode_of(uint32_t op) { return (op >> 6) & 7; }
bool ea_to_dn(uint32_t op) {
    int l = line_of(op);
    return (l == 8 || l == 9 || l == 0xC || l == 0xD) && opmode_of(op) < 3;
}
// Opmode 3 is the word form and 7 the long form, both with an address register as destination.
bool adda(uint32_t op) {
    int l = line_of(op);
    return (l == 9 || l == 0xD) && (opmode_of(op) == 3 || opmode_of(op) == 7);
}
// Tests both digits of each byte: 0x9A fails on the low one and 0xA0 on the high one, while 0x99
// passes. An empty list counts as decimal.
bool non_decimal(const case_view& v) {
    for (uint32_t b : v.operand_bytes)
        if ((b & 0x0F) > 9 || (b & 0xF0) > 0x90) return true;
    return false;
}

// SR masks use V = 2, Z = 4 and N = 8, so 0x0C excuses N and Z, and 0x0A N and V. Some rules infer
// the path from the kit's own clock count: CHK at 40 or more is taken as a trap and below 40 as
// none, so exactly one CHK rule applies to a case. DIVU and DIVS below 140 clocks still have their
// timing compared. Changing the kit's timing can therefore change which rules apply.
const rule rules[] = {
    {"ADD.b ADD.w SUB.b SUB.w AND.b AND.w OR.b OR.w",
     "ADD, SUB, AND, OR .B/.W #imm,Dn take 10 clocks (published 8)",
     [](const case_view& v) { return ea_to_dn(v.op) && imm_source(v.op); }, 0, false, true},
    {"ADD.l SUB.l AND.l OR.l", "ADD, SUB, AND, OR .L Dn,Dn and ADD, SUB .L An,Dn take 6 clocks (published 8)",
     [](const case_view& v) { return ea_to_dn(v.op) && register_source(v.op); }, 0, false, true},
    {"ADDA.l SUBA.l", "ADDA, SUBA .L Dn,An and An,An take 6 clocks (published 8)",
     [](const case_view& v) { return adda(v.op) && register_source(v.op); }, 0, false, true},
    {"ADDA.w SUBA.w", "ADDA, SUBA .W #imm,An take 14 clocks (published 12)",
     [](const case_view& v) { return adda(v.op) && imm_source(v.op); }, 0, false, true},
    {"ADD.w", "ADDQ.W #d,An takes 4 clocks (published 8)",
     [](const case_view& v) { return line_of(v.op) == 5 && opmode_of(v.op) == 1 && ea_mode_of(v.op) == 1; }, 0,
     false, true},
    {"AND.l", "ANDI.L #imm,Dn takes the published 14 clocks; the model takes 16",
     [](const case_view& v) { return (v.op & 0xFFF8) == 0x0280; }, 0, false, true},
    {"BCHG BCLR BSET", "on a data register the published maximum is charged whatever the bit number",
     [](const case_view& v) { return ea_mode_of(v.op) == 0; }, 0, false, true},
    {"DIVU DIVS", "the published maximum (140 + ea, 158 + ea) is charged whatever the operands",
     [](const case_view& v) { return v.kit_cycles >= 140; }, 0, false, true},
    {"CHK", "a trap takes the published 40 + ea clocks; the model takes 38 + ea on some paths",
     [](const case_view& v) { return v.kit_cycles >= 40; }, 0, false, true},
    {"TAS", "TAS on memory takes 14 + ea clocks, as the recompiled routines charge it (the model 10 + ea)",
     [](const case_view& v) { return ea_mode_of(v.op) != 0; }, 0, false, true},
    {"DIVU DIVS", "on overflow N and Z are undefined; the kit leaves them as they were",
     [](const case_view& v) { return (v.c.final_state.regs[17] & 2) != 0; }, 0x0C, false, false},
    {"ABCD SBCD NBCD", "N and V are undefined; the kit sets them by its documented rules",
     [](const case_view&) { return true; }, 0x0A, false, false},
    {"ABCD SBCD NBCD", "with a digit above 9 in an operand the result follows the kit's documented steps",
     non_decimal, 0, true, false},
    {"CHK", "N is undefined when no trap is taken; the kit leaves it as it was",
     [](const case_view& v) { return v.kit_cycles < 40; }, 0x08, false, false},
};

// Padding both sides with spaces forces whole-name matches, so BCD would not be found inside ABCD.
bool names(const char* forms, const std::string& form) {
    std::string list = std::string(" ") + forms + " ";
    return list.find(" " + form + " ") != std::string::npos;
}

// Each case that is run ends up in agree, in ruled_out or among the failures. strict counts
// matches that needed no SR mask and is a subset of agree.
struct form_stats {
    int cases = 0, address_errors = 0, strict = 0, agree = 0, ruled_out = 0, cycles_compared = 0, cycles_agree = 0;
};

}  // namespace

TEST(m68k_vectors, every_form_agrees_with_the_model) {
    std::filesystem::path dir = M68K_TESTDATA_DIR "/m68000";
    // A missing directory skips the test, but one that exists without .bin files fails it.
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no test vectors at " << dir;
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".bin") files.push_back(e.path());
    // Directory iteration has no defined order; sorting keeps the failure list stable between
    // runs.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    test_bus::clear();
    m68k_init();
    std::map<std::string, form_stats> stats;
    std::map<const rule*, int> rule_hits;
    std::vector<std::string> failures;
    for (auto& path : files) {
        std::vector<vector_case> cases;
        ASSERT_TRUE(read_vector_file(path.string(), cases)) << path;
        std::string form = path.filename().string();
        // Cuts at ".json" because form names contain dots themselves: ADD.w.json.bin becomes
        // ADD.w. A file without that part keeps its full name, which no rule matches.
        form = form.substr(0, form.find(".json"));
        form_stats& s = stats[form];
        for (auto& c : cases) {
            s.cases++;
            if (c.address_error) {
                s.address_errors++;
                continue;
            }
            outcome o = run_case(c);
            uint32_t op = c.initial.prefetch[0];
            case_view v{form, op, c, o.cycles, {}};
            // Has to follow run_case, since memory operands are recovered from the byte reads it
            // logged.
            if (form == "ABCD" || form == "SBCD" || form == "NBCD") v.operand_bytes = bcd_operands(form, op, c, o);
            uint32_t sr_ignore = 0;
            bool skip_case = false, skip_clocks = false;
            uint32_t sr_diff = o.sr ^ o.want_sr;
            bool strict = o.mismatch.empty() && !sr_diff;
            for (const rule& r : rules) {
                if (!names(r.forms, form) || !r.applies(v)) continue;
                // A rule counts as used only when it covers a real difference, so the totals show
                // how many cases lean on it. One case may count for several rules.
                bool used = (r.skip_case && !o.mismatch.empty()) || (r.sr_ignore & sr_diff) ||
                            (r.skip_clocks && (uint32_t)o.cycles != c.cycles);
                if (used) rule_hits[&r]++;
                sr_ignore |= r.sr_ignore;
                skip_case |= r.skip_case;
                skip_clocks |= r.skip_clocks;
            }
            if (strict) s.strict++;
            // For a DIVU overflow with SR 2706 against 270A the difference is 0C, which the mask
            // removes: the case agrees, but not strictly.
            bool agrees = o.mismatch.empty() && !(sr_diff & ~sr_ignore);
            // A skipped case that matches anyway still counts as agreeing and goes on to the clock
            // check.
            if (skip_case && !agrees) {
                s.ruled_out++;
                continue;
            }
            if (agrees) {
                s.agree++;
            } else {
                char buf[64];
                std::snprintf(buf, sizeof buf, " SR %04X want %04X", o.sr, o.want_sr);
                failures.push_back(form + ": " + c.name + ":" + o.mismatch + (sr_diff ? buf : ""));
            }
            // Runs even after a result mismatch, so one case can add two failures.
            if (!skip_clocks) {
                s.cycles_compared++;
                if ((uint32_t)o.cycles == c.cycles) s.cycles_agree++;
                else
                    failures.push_back(form + ": " + c.name + ": " + std::to_string(o.cycles) + " clocks, want " +
                                       std::to_string(c.cycles));
            }
        }
    }
    int run = 0, strict = 0, agree = 0, ruled_out = 0;
    std::printf("%-14s %5s %8s %8s %6s %7s %8s\n", "form", "run", "strict", "ruled", "agree", "clocks", "agree");
    for (auto& [form, s] : stats) {
        int n = s.cases - s.address_errors;
        run += n;
        strict += s.strict;
        agree += s.agree;
        ruled_out += s.ruled_out;
        std::printf("%-14s %5d %7.1f%% %8d %5.1f%% %7d %7.1f%%\n", form.c_str(), n, n ? 100.0 * s.strict / n : 100.0,
                    s.ruled_out, n - s.ruled_out ? 100.0 * s.agree / (n - s.ruled_out) : 100.0, s.cycles_compared,
                    s.cycles_compared ? 100.0 * s.cycles_agree / s.cycles_compared : 100.0);
    }
    std::printf("all: %d run, %.2f%% agree strictly, %d ruled out, %d of the rest agree\n", run, 100.0 * strict / run,
                ruled_out, agree);
    // Indexing the map creates a zero for a rule that was never used, so idle rules are listed
    // too.
    for (const rule& r : rules) std::printf("rule [%s] %s: %d cases\n", r.forms, r.reason, rule_hits[&r]);
    for (size_t i = 0; i < failures.size() && i < 40; i++) std::printf("%s\n", failures[i].c_str());
    EXPECT_TRUE(failures.empty()) << failures.size() << " disagreements";
}
