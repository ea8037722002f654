// A draw from a table of named operations, each as often as its weight says
// against the others. The caller's random source gives one number below the
// weights' sum, so the same source gives the same sequence of operations.
#pragma once

#include <cstddef>
#include <cstdint>

// `below(n)` gives a number from 0 to n - 1; each entry has a `weight`.
template <typename Entry, size_t N, typename Below>
const Entry& draw_weighted(const Entry (&table)[N], Below&& below) {
    uint32_t total = 0;
    for (const Entry& entry : table) total += entry.weight;
    uint32_t chosen = static_cast<uint32_t>(below(total));
    for (const Entry& entry : table) {
        if (chosen < entry.weight) return entry;
        chosen -= entry.weight;
    }
    return table[N - 1];
}
