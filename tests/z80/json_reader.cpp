/*
 * Parses one JSON text into a tree of json_value nodes by recursive descent. json_parse sets up a
 * cursor over the text, and value picks a branch by the first character, calling itself for
 * members and elements. Object members and array elements both go into the parent's items, with
 * members also carrying a name. A failure returns false through every level and leaves the cursor
 * where parsing stopped, which json_parse reports as the offset.
 */
#include "json_reader.h"

#include <cstdlib>

namespace {

struct json_parser {
    const char *p;
    // One past the last character; p is checked against it before each direct read.
    const char *end;
    std::string error;

    void skip_space()
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            p++;
    }

    bool fail(const char *what)
    {
        // Keeps the first message, and the false result lets callers report and leave in one
        // statement.
        if (error.empty())
            error = what;
        return false;
    }

    bool literal(const char *word)
    {
        // The cursor moves with each match, so a mismatch leaves it on the offending character.
        // What follows the word is left to the caller, which rejects "nullx" at the x.
        for (; *word; word++, p++)
            if (p >= end || *p != *word)
                return fail("bad literal");
        return true;
    }

    // Expects p on the opening quote and appends to out without clearing it, so out has to be
    // empty on entry.
    bool string(std::string &out)
    {
        p++; // opening quote
        while (p < end && *p != '"') {
            if (*p == '\\') {
                if (++p >= end)
                    return fail("unterminated escape");
                switch (*p) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': // the vectors hold ASCII only; keep the low byte
                    // p is on the 'u', so the escape needs five characters: the letter and four
                    // digits.
                    if (end - p < 5)
                        return fail("short \\u escape");
                    out += (char)std::strtol(std::string(p + 1, p + 5).c_str(), nullptr, 16);
                    p += 4;
                    break;
                // Covers the quote, backslash and slash, which stand for themselves.
                default: out += *p; break;
                }
                p++;
            } else {
                out += *p++;
            }
        }
        if (p >= end)
            return fail("unterminated string");
        p++;
        return true;
    }

    // Expects a fresh node, since items and text are appended to. Leaves p just after the value,
    // with trailing space unread.
    bool value(json_value &v)
    {
        skip_space();
        if (p >= end)
            return fail("unexpected end");
        switch (*p) {
        case '{': {
            v.kind = json_value::object_kind;
            p++;
            skip_space();
            if (p < end && *p == '}') {
                p++;
                return true;
            }
            // Each pass reads one member. After a comma another name is required, so {"a":1,}
            // fails with "expected member name".
            for (;;) {
                skip_space();
                if (p >= end || *p != '"')
                    return fail("expected member name");
                // The member is added first and filled in place. Nested calls grow the member's
                // own items and not this list, so the reference from back() stays valid.
                v.items.emplace_back();
                if (!string(v.items.back().name))
                    return false;
                skip_space();
                if (p >= end || *p != ':')
                    return fail("expected ':'");
                p++;
                if (!value(v.items.back()))
                    return false;
                skip_space();
                if (p < end && *p == ',') {
                    p++;
                    continue;
                }
                if (p < end && *p == '}') {
                    p++;
                    return true;
                }
                return fail("expected ',' or '}'");
            }
        }
        case '[': {
            v.kind = json_value::array_kind;
            p++;
            skip_space();
            if (p < end && *p == ']') {
                p++;
                return true;
            }
            for (;;) {
                // After a comma value runs again, so the ']' in [1,] is rejected there as a bad
                // value.
                v.items.emplace_back();
                if (!value(v.items.back()))
                    return false;
                skip_space();
                if (p < end && *p == ',') {
                    p++;
                    continue;
                }
                if (p < end && *p == ']') {
                    p++;
                    return true;
                }
                return fail("expected ',' or ']'");
            }
        }
        case '"':
            v.kind = json_value::string_kind;
            return string(v.text);
        case 'n':
            v.kind = json_value::null_kind;
            return literal("null");
        case 't':
            v.kind = json_value::bool_kind;
            // Booleans are stored as 1 or 0 in number, told apart from real numbers by kind.
            v.number = 1;
            return literal("true");
        case 'f':
            v.kind = json_value::bool_kind;
            v.number = 0;
            return literal("false");
        default: {
            char *stop = nullptr;
            v.kind = json_value::number_kind;
            // strtod takes no end pointer; it stops at the terminator that std::string keeps after
            // its last character.
            v.number = std::strtod(p, &stop);
            if (stop == p)
                return fail("bad value");
            p = stop;
            return true;
        }
        }
    }
};

} // namespace

// Searches in document order, so the first of two equal names wins. The result points into this
// node's items and lasts only as long as they do; a missing key or a node that is not an object
// gives null.
const json_value *json_value::get(const std::string &key) const
{
    if (kind != object_kind)
        return nullptr;
    for (const json_value &member : items)
        if (member.name == key)
            return &member;
    return nullptr;
}

bool json_parse(const std::string &text, json_value &out, std::string &error)
{
    json_parser parser{text.data(), text.data() + text.size(), {}};
    // Drops what an earlier parse left in out, since the parser only appends.
    out = json_value();
    bool ok = parser.value(out);
    if (ok) {
        parser.skip_space();
        // Only space may follow the value: "1 2" fails at offset 2.
        if (parser.p != parser.end)
            ok = parser.fail("text after the value");
    }
    // error is written only on failure, and out may then hold the part parsed so far.
    if (!ok)
        error = parser.error + " at offset " + std::to_string(parser.p - text.data());
    return ok;
}
