// A small JSON reader for the test vectors: the whole text becomes a tree of
// values; numbers are kept as doubles (the vectors hold only integers).
#pragma once

#include <string>
#include <vector>

struct json_value {
    enum kind_type { null_kind, bool_kind, number_kind, string_kind, array_kind, object_kind };
    kind_type kind = null_kind;
    double number = 0;
    std::string text;
    std::string name;              // member name, for the members of an object
    std::vector<json_value> items; // array elements, or object members in order

    // The member named key, or null when this is no object or has no such member.
    const json_value *get(const std::string &key) const;
    int as_int() const { return (int)number; }
};

// Parses text into out; on malformed input returns false with a message in error.
bool json_parse(const std::string &text, json_value &out, std::string &error);
