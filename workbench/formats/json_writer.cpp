/*
 * Streams JSON to an output stream as calls arrive, keeping just one flag per open container and
 * one for a pending key. Everything written passes through separate() first, apart from the
 * closing brackets. Calls must nest properly: each end needs its begin, and inside an object each
 * value needs a key before it.
 */
#include "workbench/formats/json_writer.h"

#include <cstdio>

std::string json_escape(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so UTF-8 bytes from 0x80 up compare above 0x20 and pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// A value right after its key takes no comma. Otherwise the innermost container writes one unless
// this is its first entry: in {"a":1,"b":2} only the key b gets it.
void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ << ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::begin_object() {
    separate();
    out_ << '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    out_ << '}';
    first_.pop_back();
    // Only an outermost object ends with a newline.
    if (first_.empty()) out_ << '\n';
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    separate();
    out_ << '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    out_ << ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(const std::string& name) {
    separate();
    out_ << json_escape(name) << ':';
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& text) {
    separate();
    out_ << json_escape(text);
    return *this;
}

JsonWriter& JsonWriter::number(int64_t n) {
    separate();
    out_ << n;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    out_ << (flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::values(const std::vector<int64_t>& numbers) {
    begin_array();
    for (int64_t n : numbers) number(n);
    return end_array();
}
