/*
 * Keeps the effect of each packet of a job and works out from them what an output holds after a
 * given step. Adding or replacing a step stores it, makes its warnings and enters its number in
 * the tracks of the controller it addresses. The queries search those tracks and read the values
 * back from the stored effects. Tracks hold step numbers and no values, so they must be updated
 * together with the steps.
 */
#include "hostside/run/job_run.h"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <vaxo/vaxo_exports.h>

#include "hostside/formats/output_names.h"

namespace {

void add_to(std::vector<uint32_t>& track, uint32_t k) {
    // A run appends its steps in order: each goes at the end.
    if (track.empty() || track.back() < k) {
        track.push_back(k);
        return;
    }
    // A replaced step lands in the middle: adding 3 to {0, 2, 5} gives {0, 2, 3, 5}. A step
    // already there is not entered twice, which keeps one remove enough to take it out.
    auto at = std::lower_bound(track.begin(), track.end(), k);
    if (at == track.end() || *at != k) track.insert(at, k);
}

void remove_from(std::vector<uint32_t>& track, uint32_t k) {
    auto at = std::lower_bound(track.begin(), track.end(), k);
    if (at != track.end() && *at == k) track.erase(at);
}

// The last step at or before k in the track, or -1.
long last_at_or_before(const std::vector<uint32_t>& track, long k) {
    // k must not be negative, as the cast would turn -1 into the largest number and find the last
    // step. In {1, 4, 7} with k = 5 the search stops at 7 and the entry before it, 4, is the
    // answer.
    auto at = std::upper_bound(track.begin(), track.end(), static_cast<uint32_t>(k));
    return at == track.begin() ? -1 : static_cast<long>(*(at - 1));
}

// A port with a bits flag can be changed bit by bit and gets a track per bit; the others are
// written whole and need one.
bool bit_tracks(int port) { return kRunPorts[port].bits_flag != 0; }

std::string hex(uint32_t value) { return fmt::format("0x{:X}", value); }

std::string flag_name(uint32_t flag) {
    const OutputName* row = find_output(flag);
    return row ? row->name : hex(flag);
}

}  // namespace

JobRun::JobRun(ControllerSet controllers) : controllers_(std::move(controllers)) {}

const Controller* JobRun::controller(uint32_t index) const {
    for (const Controller& c : controllers_)
        if (c.config.controller_index == index) return &c;
    return nullptr;
}

std::string JobRun::controller_text(uint32_t index) const {
    const Controller* c = controller(index);
    return "controller " + std::to_string(index) + " (" + (c ? c->label : std::string("not configured")) + ")";
}

JobRun::ControllerTracks& JobRun::tracks_of(uint32_t controller) {
    auto found = tracks_.find(controller);
    if (found != tracks_.end()) return found->second;
    ControllerTracks& tracks = tracks_[controller];
    // Sized once, on the controller's first step, so the queries can index a port's tracks without
    // checking for a missing one.
    for (int p = 0; p < kRunPortCount; ++p) tracks.ports[p].resize(bit_tracks(p) ? port_width(kRunPorts[p]) : 1);
    return tracks;
}

// Enters step k in the tracks or takes it out. Removal works from the stored effect, so it must
// run while steps_[k] is still the one that was entered.
void JobRun::index_step(size_t k, bool add) {
    const StepEffect& effect = steps_[k].effect;
    if (effect.status != VAXO_OK) return;
    ControllerTracks& tracks = tracks_of(effect.controller);
    tracks.steps += add ? 1 : -1;
    const uint32_t at = static_cast<uint32_t>(k);
    auto update = [&](std::vector<uint32_t>& track) { add ? add_to(track, at) : remove_from(track, at); };
    std::array<uint32_t, kRunPortCount> masks{};
    // Merges several writes to one port, so that each bit they touch is updated once for the step.
    for (const PortWrite& write : effect.writes) masks[write.port] |= write.mask;
    for (int p = 0; p < kRunPortCount; ++p) {
        const uint32_t mask = masks[p];
        if (!mask) continue;
        std::vector<Track>& bits = tracks.ports[p];
        if (!bit_tracks(p)) {
            update(bits[0]);
            continue;
        }
        // Visits the set bits from the lowest up, as rest & (rest - 1) clears the lowest one:
        // 0b1010 gives bit 1, then bit 3. The loop ends at 0, for which __builtin_ctz is
        // undefined.
        for (uint32_t rest = mask; rest; rest &= rest - 1) {
            const size_t bit = static_cast<size_t>(__builtin_ctz(rest));
            // Bits beyond the port's width have no track and are passed over.
            if (bit < bits.size()) update(bits[bit]);
        }
    }
    if (effect.pulse) update(tracks.pulse);
    for (const SerialSend& send : effect.serials) update(tracks.serials[send.line]);
}

// The step must lie in steps_ itself, not be a copy: its number in the texts is worked out from
// its address, counted from 1.
std::vector<std::string> JobRun::warnings_of(const RunStep& step) const {
    const StepEffect& effect = step.effect;
    // Both texts are made for the first warning only: most steps have none.
    std::string element_text;
    auto element = [&]() -> const std::string& {
        if (element_text.empty())
            element_text = "step " + std::to_string(&step - steps_.data() + 1) + " \"" + step.name + "\": ";
        return element_text;
    };
    std::string where_text;
    auto where = [&]() -> const std::string& {
        if (where_text.empty()) where_text = controller_text(effect.controller);
        return where_text;
    };
    std::vector<std::string> warnings;
    if (effect.status != VAXO_OK) {
        warnings.push_back(element() + "the plug-in gave no packet (status " + std::to_string(effect.status) +
                           "); nothing is applied on " + where());
        return warnings;
    }
    const Controller* target = controller(effect.controller);
    // An unconfigured controller gives the "not offered" warning alone, as there are no occupied
    // bits to compare with.
    auto check = [&](uint32_t flag, uint32_t mask) {
        if (!target || !(target->config.capability_flags & flag))
            warnings.push_back(element() + flag_name(flag) + " is not offered by " + where() + "; applied anyway");
        if (!target) return;
        uint32_t occupied = 0;
        // More than one entry may name the same output, so their bits are gathered before the
        // test.
        for (int i = 0; i < 12; ++i)
            if (target->config.occupied_output[i] == flag) occupied |= target->config.occupied_bits[i];
        if (mask & occupied)
            warnings.push_back(element() + flag_name(flag) + " bits " + hex(mask & occupied) + " are occupied on " +
                               where() + "; applied anyway");
    };
    for (const PortWrite& write : effect.writes) {
        check(write.flag, write.mask);
        const RunPort& port = kRunPorts[write.port];
        // Only whole values are tested against the width. With a width mask of 0xFF, a sent 300
        // (0x12C) has 0x100 outside it and is reported.
        if (write.flag == port.value_flag && (write.sent & ~port.width_mask))
            warnings.push_back(element() + flag_name(write.flag) + " value " + std::to_string(write.sent) +
                               " has more than " + std::to_string(port_width(port)) + " bits; " +
                               std::to_string(write.value) + " is applied");
    }
    // A serial line has no bits to be occupied; mask 0 leaves just the test of whether it is
    // offered.
    for (const SerialSend& send : effect.serials) check(kRunSerials[send.line].flag, 0);
    return warnings;
}

void JobRun::append(std::string name, StepEffect effect) {
    steps_.push_back({std::move(name), std::move(effect), {}});
    // Made after the push, since warnings_of() needs the step in its place.
    steps_.back().warnings = warnings_of(steps_.back());
    index_step(steps_.size() - 1, true);
}

void JobRun::replace(size_t k, std::string name, StepEffect effect) {
    // The old effect has to leave the tracks before it is overwritten; otherwise its numbers would
    // stay behind on bits the new effect does not drive.
    index_step(k, false);
    steps_[k] = {std::move(name), std::move(effect), {}};
    steps_[k].warnings = warnings_of(steps_[k]);
    index_step(k, true);
}

std::vector<uint32_t> JobRun::controllers_used() const {
    std::vector<uint32_t> used;
    for (const auto& [index, tracks] : tracks_)
        if (tracks.steps) used.push_back(index);
    return used;
}

bool JobRun::drives(uint32_t controller, int port) const {
    auto found = tracks_.find(controller);
    if (found == tracks_.end()) return false;
    for (const Track& track : found->second.ports[port])
        if (!track.empty()) return true;
    return false;
}

bool JobRun::drives_bit(uint32_t controller, int port, int bit) const {
    auto found = tracks_.find(controller);
    if (found == tracks_.end()) return false;
    const std::vector<Track>& bits = found->second.ports[port];
    return bit >= 0 && bit < static_cast<int>(bits.size()) && !bits[bit].empty();
}

bool JobRun::fires_pulse(uint32_t controller) const {
    auto found = tracks_.find(controller);
    return found != tracks_.end() && !found->second.pulse.empty();
}

bool JobRun::sends_serial(uint32_t controller, int line) const {
    auto found = tracks_.find(controller);
    return found != tracks_.end() && !found->second.serials[line].empty();
}

PortState JobRun::written(size_t k, int port) const {
    PortState state;
    for (const PortWrite& write : steps_[k].effect.writes) {
        if (write.port != port) continue;
        state.known |= write.mask;
        // Writes apply in order, the later one winning where masks overlap. Mask 0x0F with value
        // 0x05, then mask 0x03 with value 0x02, gives (0x05 & ~0x03) | 0x02 = 0x06, with 0x0F
        // known.
        state.value = (state.value & ~write.mask) | write.value;
    }
    return state;
}

PortState JobRun::state(uint32_t controller, int port, long k) const {
    PortState state;
    auto found = tracks_.find(controller);
    if (found == tracks_.end() || k < 0) return state;
    const std::vector<Track>& bits = found->second.ports[port];
    if (!bit_tracks(port)) {
        const long last = last_at_or_before(bits[0], k);
        return last < 0 ? state : written(static_cast<size_t>(last), port);
    }
    // Neighbouring bits often share their last step, so its writes are merged once and reused
    // until the step differs.
    long cached_step = -1;
    PortState cached;
    for (size_t bit = 0; bit < bits.size(); ++bit) {
        const long last = last_at_or_before(bits[bit], k);
        if (last < 0) continue;
        if (last != cached_step) {
            cached = written(static_cast<size_t>(last), port);
            cached_step = last;
        }
        // Bits come from different steps. If step 0 sets bits 0 and 1 and step 2 clears bit 0, the
        // state after step 2 takes bit 0 from step 2 and bit 1 from step 0: known 3, value 2.
        state.known |= 1u << bit;
        state.value |= cached.value & (1u << bit);
    }
    return state;
}

std::vector<std::pair<size_t, std::string>> JobRun::warnings() const {
    std::vector<std::pair<size_t, std::string>> all;
    for (size_t k = 0; k < steps_.size(); ++k)
        for (const std::string& warning : steps_[k].warnings) all.emplace_back(k, warning);
    return all;
}
