// Reads a fuzzer's input as a stream of small decisions. Past the end every
// read gives zero, so any prefix of an input is itself a valid input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t remaining() const { return size_ - pos_; }

    uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    bool flag() { return byte() & 1; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
    // 0..n-1 (n > 0).
    unsigned below(unsigned n) { return n <= 256 ? byte() % n : u16() % n; }

    // Up to `max` bytes, the count taken from the input first.
    std::vector<uint8_t> bytes(size_t max) {
        const size_t n = std::min<size_t>({below(static_cast<unsigned>(max) + 1), remaining()});
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }
    // Exactly n bytes (zero past the end).
    void fill(void* to, size_t n) {
        const size_t have = std::min(n, remaining());
        std::memcpy(to, data_ + pos_, have);
        std::memset(static_cast<uint8_t*>(to) + have, 0, n - have);
        pos_ += have;
    }
    std::string text(size_t max) {
        const std::vector<uint8_t> b = bytes(max);
        return std::string(b.begin(), b.end());
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A failed check stops the run where the fuzzer (or the replay test) sees it,
// with the reason on stderr.
[[noreturn]] void fuzz_failure(const char* file, int line, const char* what);
#define FUZZ_CHECK(cond) \
    do { if (!(cond)) fuzz_failure(__FILE__, __LINE__, #cond); } while (0)
