/*
 * Gives a running check its seeded random numbers and scaled counts, and sends its failures,
 * figures and steps to the parent. Failures and steps are counted here, which decides how a
 * failure travels and what number a step carries. A skip leaves by exception, so nothing after it
 * in the check runs.
 */
#include "validator/check_context.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "validator/host_guards.h"

namespace {
constexpr int kMessagesSent = 5;
}

CheckContext::CheckContext(const VaxoExports& exports, const std::string& library, uint64_t seed, int level,
                           bool tracing, MessageChannel& channel)
    : exports_(exports), library_(library), seed_(seed), level_(level), tracing_(tracing), channel_(channel), rng_(seed) {}

uint32_t CheckContext::random(uint32_t below) {
    // Zero gives 0 without a draw, so the generator does not advance.
    return below ? static_cast<uint32_t>(rng_() % below) : 0;
}

int CheckContext::scaled(int full) const {
    // Rounds up: scaled(16) at level 3 is (48 + 9) / 10 = 5; level 0 gives 0, raised to 1 below.
    const int share = (full * level_ + 9) / 10;
    return share < 1 ? 1 : share;
}

void CheckContext::fail(const std::string& what) {
    ++failures_;
    if (failures_ <= kMessagesSent) channel_.fail(what);
    else channel_.fail_counted();
}

void CheckContext::skip(const std::string& reason) { throw CheckSkipped(reason); }

void CheckContext::figure(const std::string& name, double value) { channel_.figure(name, value); }

void CheckContext::step(const std::string& label, StepKind kind, const std::string& observation) {
    // Plug-in code runs between calls too (the panel's event handlers).
    check_guards("the panel's event handling before step " + std::to_string(steps_ + 1) + " (" + label + ")");
    if (!tracing_) {  // where the check is, should it crash: the label alone
        channel_.at(++steps_, label);
        return;
    }
    channel_.step(++steps_, label, static_cast<int>(kind), observation);
}

std::string hex_byte(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string hex_of(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
