// What one element's packet does, read from the packet alone with the
// workbench's own layout: the outputs it sets and to what, the pulse, the
// serial texts. Nothing here knows the controller; the job run applies it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hostside/formats/packet_layout.h"

struct PortWrite {
    int port = 0;        // row of kRunPorts
    uint32_t flag = 0;   // the output flag the packet set (a laser port has two)
    uint32_t mask = 0;   // the bits it changes: every bit of the output for a value
    uint32_t value = 0;  // their new levels; zero outside the mask
    uint32_t sent = 0;   // the value as the packet holds it, before the output's width cut it
};

// A step's writes, in order. Most steps set an output or two: the first few
// live in the step itself, so a run of a long job neither allocates for them
// nor scatters them over the heap; only a step that sets more keeps them all
// in memory of its own.
class PortWrites {
public:
    void push_back(const PortWrite& write);
    const PortWrite* begin() const { return spilled_.empty() ? first_.data() : spilled_.data(); }
    const PortWrite* end() const { return begin() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    static constexpr size_t kInStep = 3;
    std::array<PortWrite, kInStep> first_{};
    uint32_t size_ = 0;
    std::vector<PortWrite> spilled_;  // every write, once there are more than kInStep
};

struct SerialSend {
    int line = 0;  // row of kRunSerials
    std::string text;
};

struct StepEffect {
    int32_t status = 0;       // vaxo_get_bin_value's result; only 1 brings a packet
    uint32_t controller = 0;  // the controller the packet is addressed to
    PortWrites writes;  // in the order they are applied
    bool pulse = false;             // the packet's pulse word was written
    uint32_t pulse_us = 0;
    std::vector<SerialSend> serials;
};

// `pulse_on` is bit 0 of the element's pulse flags: the packet carries the
// pulse only as a written or unwritten header word, which its bytes alone
// cannot tell apart.
StepEffect step_effect(const PacketRun& run, bool pulse_on);
// The same from a block of `size` bytes copied beside `info`.
StepEffect step_effect(const PacketResultInfo& info, const uint8_t* block, size_t size, bool pulse_on);
