#include "validator/check_context.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {
constexpr int kMessagesSent = 5;
}

CheckContext::CheckContext(const VaxoExports& exports, uint64_t seed, int level, bool tracing, int channel_fd)
    : exports_(exports), seed_(seed), level_(level), tracing_(tracing), fd_(channel_fd), rng_(seed) {}

uint32_t CheckContext::random(uint32_t below) {
    return below ? static_cast<uint32_t>(rng_() % below) : 0;
}

int CheckContext::scaled(int full) const {
    const int share = (full * level_ + 9) / 10;
    return share < 1 ? 1 : share;
}

void CheckContext::fail(const std::string& what) {
    ++failures_;
    if (failures_ <= kMessagesSent) send(nlohmann::json{{"t", "fail"}, {"m", what}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    else send(nlohmann::json{{"t", "fail"}}.dump());
}

void CheckContext::skip(const std::string& reason) { throw CheckSkipped(reason); }

void CheckContext::figure(const std::string& name, double value) {
    send(nlohmann::json{{"t", "fig"}, {"k", name}, {"v", value}}.dump());
}

void CheckContext::step(const std::string& label, StepKind kind, const std::string& observation) {
    if (!tracing_) {  // where the check is, should it crash: the label alone
        send(nlohmann::json{{"t", "at"}, {"n", ++steps_}, {"l", label}}.dump(-1, ' ', false,
                                                                          nlohmann::json::error_handler_t::replace));
        return;
    }
    send(nlohmann::json{{"t", "step"}, {"n", ++steps_}, {"l", label}, {"k", static_cast<int>(kind)},
                        {"d", observation}}
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// One line per message, written straight to the pipe so that what was said
// before a crash still arrives.
void CheckContext::send(const std::string& line) {
    const std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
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
