// The scripted-input reader. Each line is "FIRST-FINAL NAMES" or
// "FRAME NAMES" (six frames from FRAME); NAMES are button names joined by
// '+'; '#' starts a comment. A line of any length is one line for the parse
// and for the line numbers, and is read in bounded memory.
#include "main/input_script.h"
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const button_def button_table[23] = {
    {"up", 1, PLAYER_UP},   {"down", 1, PLAYER_DOWN},   {"left", 1, PLAYER_LEFT},   {"right", 1, PLAYER_RIGHT},
    {"a", 1, PLAYER_A},     {"b", 1, PLAYER_B},         {"c", 1, PLAYER_C},         {"d", 1, PLAYER_D},
    {"p2up", 2, PLAYER_UP}, {"p2down", 2, PLAYER_DOWN}, {"p2left", 2, PLAYER_LEFT}, {"p2right", 2, PLAYER_RIGHT},
    {"p2a", 2, PLAYER_A},   {"p2b", 2, PLAYER_B},       {"p2c", 2, PLAYER_C},       {"p2d", 2, PLAYER_D},
    {"start", 3, 0},    {"start2", 4, 0},     {"select", 5, 0},     {"coin", 6, 0},
    {"coin2", 7, 0},    {"service", 8, 0},    {"test", 9, 0},
};

namespace {

// Spans live until the process ends.
input_span *spans;
int32_t span_count;
int32_t span_capacity;

// Only this much of a names word counts; the rest of it is dropped.
constexpr size_t names_max = 199;

// Room for what of a line can count: two frame numbers, a minus sign and
// the 199-character names word, each run of blanks kept as one character,
// with ample room left for long numbers.
constexpr size_t line_room = 512;

// Reads one line into line (line_room bytes, NUL-terminated). Only the first
// character of each run of blanks is kept, since the parse treats a run like
// one blank, and once the room is full the rest of the line is passed over
// unstored. Returns 1 for a line, 0 at the end of the file, -1 when a read
// fails.
int read_line(FILE *f, char *line) {
    size_t n = 0;
    bool blank = false;
    int c;
    while ((c = getc_unlocked(f)) != EOF) {
        if (c == '\n') break;
        const bool is_blank = std::isspace(c) != 0;
        if (n + 1 < line_room && !(is_blank && blank)) line[n++] = (char)c;
        blank = is_blank;
    }
    line[n] = 0;
    if (c == EOF && std::ferror(f)) return -1;
    return c == EOF && n == 0 ? 0 : 1;
}

// A signed decimal number after optional white space, as strtoll reads it
// (out-of-range values saturate). Returns 0 when no digits are there.
int read_number(const char *&p, int64_t *value) {
    char *end;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) return 0;
    *value = v;
    p = end;
    return 1;
}

// The first run of non-space characters after optional white space, cut to
// names_max characters. Returns 0 when the rest of the line is blank.
int read_word(const char *p, char *word) {
    while (*p && std::isspace((unsigned char)*p)) p++;
    size_t n = 0;
    while (p[n] && !std::isspace((unsigned char)p[n]) && n < names_max) n++;
    if (n == 0) return 0;
    std::memcpy(word, p, n);
    word[n] = 0;
    return 1;
}

// "FIRST-FINAL NAMES", else "FRAME NAMES". Returns 0 for a line to skip.
int parse_line(const char *line, int64_t *first, int64_t *final, char *word) {
    const char *p = line;
    if (!read_number(p, first)) return 0;
    const char *after_first = p;
    if (*p == '-') {
        p++;
        if (read_number(p, final) && read_word(p, word)) return 1;
    }
    if (!read_word(after_first, word)) return 0;
    *final = *first > INT64_MAX - 5 ? INT64_MAX : *first + 5;
    return 1;
}

void press(input_span *span, const button_def &b) {
    switch (b.kind) {
    case 1: span->bytes[INPUT_P1] |= (uint8_t)b.bit; break;
    case 2: span->bytes[INPUT_P2] |= (uint8_t)b.bit; break;
    case 3: span->bytes[INPUT_START] = 1; break;
    case 4: span->bytes[INPUT_START2] = 1; break;
    case 5: span->bytes[INPUT_SELECT] = 1; break;
    case 6: span->bytes[INPUT_COIN] = 1; break;
    case 7: span->bytes[INPUT_COIN2] = 1; break;
    case 8: span->bytes[INPUT_SERVICE] = 1; break;
    case 9: span->bytes[INPUT_TEST] = 1; break;
    default: break;
    }
}

const button_def *find_button(const char *name) {
    for (const button_def &b : button_table)
        if (std::strcmp(b.name, name) == 0) return &b;
    return nullptr;
}

// Splits the word at '+', skipping empty pieces. Returns the piece that
// names no button, or null when all were found.
const char *press_names(char *word, input_span *span) {
    for (char *piece = std::strtok(word, "+"); piece; piece = std::strtok(nullptr, "+")) {
        const button_def *b = find_button(piece);
        if (!b) return piece;
        press(span, *b);
    }
    return nullptr;
}

int append_span(const input_span &span) {
    if (span_count == span_capacity) {
        if (span_capacity > INT32_MAX / 2) return -1;
        int32_t capacity = span_capacity ? span_capacity * 2 : 64;
        void *grown = std::realloc(spans, (size_t)capacity * sizeof *spans);
        if (!grown) return -1;
        spans = (input_span *)grown;
        span_capacity = capacity;
    }
    spans[span_count++] = span;
    return 0;
}

}  // namespace

int input_script_load(const char *path) {
    FILE *f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s: %s\n", path, std::strerror(errno));
        return -1;
    }
    char line[line_room];
    long line_number = 0;
    char word[names_max + 1];
    int result = 0;
    int got;
    while ((got = read_line(f, line)) == 1) {
        line_number++;
        if (char *hash = std::strchr(line, '#')) *hash = 0;
        input_span span = {};
        if (!parse_line(line, &span.first_frame, &span.final_frame, word)) continue;
        if (const char *unknown = press_names(word, &span)) {
            std::fprintf(stderr, "%s:%ld: unknown button '%s'\n", path, line_number, unknown);
            result = -1;
            break;
        }
        if (append_span(span) != 0) {
            std::fprintf(stderr, "error: out of memory reading %s\n", path);
            result = -1;
            break;
        }
    }
    if (got < 0) {
        std::fprintf(stderr, "error: cannot read %s: %s\n", path, std::strerror(errno));
        result = -1;
    }
    std::fclose(f);
    return result;
}

void input_script_reset() {
    span_count = 0;
}

void input_script_merge(int64_t frame, input_state *state) {
    for (int32_t i = 0; i < span_count; i++) {
        const input_span &s = spans[i];
        if (s.first_frame > frame || frame > s.final_frame) continue;
        for (int b = 0; b < INPUT_BYTES; b++)
            if (b != INPUT_SELECT2) state->bytes[b] |= s.bytes[b];
    }
}
