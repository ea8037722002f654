/*
 * Finds where two runs of one step sequence part and words it as a single sentence.
 * first_trace_difference walks both traces side by side and hands the first pair of unequal
 * observations to describe, which compares bytes or text lines by the kind of the step. No state
 * is kept between calls, and an empty result means that no difference was found.
 */
#include "validator/trace_compare.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "validator/record_model.h"

namespace {

// Two hex digits make one byte, so "0a1f" gives 0x0a and 0x1f; an odd last digit is dropped.
Bytes bytes_of(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A field covers width * count bytes from its offset: offset 8, width 4 and count 2 take in bytes
// 8 to 15.
std::string packet_field_at(size_t offset) {
    for (int i = 0; i < kPacketLayoutCount; ++i) {
        const PacketFieldLayout& layout = kPacketLayout[i];
        const size_t size = size_t{layout.width} * layout.count;
        if (offset >= layout.offset && offset < layout.offset + size) return layout.name;
    }
    return "unwritten";
}

// A text that runs out first reads as "(nothing)", so an extra last line counts as a difference
// too.
std::string first_line_difference(const std::string& mine, const std::string& other) {
    std::istringstream a(mine), b(other);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb) return "";
        if (!ha) la = "(nothing)";
        if (!hb) lb = "(nothing)";
        if (la != lb) return "line " + std::to_string(line) + ": \"" + la + "\" here, \"" + lb + "\" in the other";
    }
}

std::string describe(const TraceStep& mine, const TraceStep& other) {
    if (mine.kind == StepKind::image || mine.kind == StepKind::packet) {
        const Bytes a = bytes_of(mine.observation), b = bytes_of(other.observation);
        const char* what = mine.kind == StepKind::image ? "saved image" : "packet";
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return std::string(what) + " byte " + std::to_string(i) + " (" +
                       (mine.kind == StepKind::image ? image_field_at(i) : packet_field_at(i)) + "): " + hex_byte(a[i]) +
                       " here, " + hex_byte(b[i]) + " in the other";
        // Reached when one is a prefix of the other, so that only the lengths differ.
        return std::string(what) + " of " + std::to_string(a.size()) + " bytes here, " + std::to_string(b.size()) +
               " in the other";
    }
    const char* what = mine.kind == StepKind::controls ? "panel controls" : "observation";
    return std::string(what) + ", " + first_line_difference(mine.observation, other.observation);
}

}  // namespace

std::string first_trace_difference(const std::vector<TraceStep>& mine, const std::vector<TraceStep>& other,
                                   const std::vector<std::string>& other_failures) {
    const size_t common = std::min(mine.size(), other.size());
    // Labels are compared first: once the runs did different things, their observations say
    // nothing about each other.
    for (size_t i = 0; i < common; ++i) {
        const std::string at = "differs from the other library at step " + std::to_string(i + 1) + " (" + mine[i].label + "): ";
        if (mine[i].label != other[i].label) return at + "the other did \"" + other[i].label + "\"";
        if (mine[i].observation != other[i].observation) return at + describe(mine[i], other[i]);
    }
    if (mine.size() == other.size()) return {};
    // `common` is also the index of the first step only one trace has: with 5 and 3 steps it is 3,
    // reported as step 4.
    const size_t step = common + 1;
    if (other.size() < mine.size()) {
        // Its first failure says why; what follows it is often only its end.
        std::string why = other_failures.empty() ? "" : ": " + other_failures.front();
        return "differs from the other library at step " + std::to_string(step) + " (" + mine[common].label +
               "): the other stopped before it" + why;
    }
    return "differs from the other library at step " + std::to_string(step) + " (" + other[common].label +
           "): this library stopped before it";
}
