/*
 * Flattens the output catalogue into the two tables the job run works from, kRunPorts and
 * kRunSerials. The builder walks the catalogue twice, so that ports taking a whole value come
 * first and purely bit-wise ones follow; a laser port's two catalogue rows are merged into one
 * port. Both tables are filled during static initialization, where an exception ends the program,
 * so a catalogue that no longer fits the expected sizes stops it at start.
 */
#include "hostside/run/run_ports.h"

#include <stdexcept>

#include "hostside/formats/output_names.h"

namespace {

// A catalogue name "OUT_X_VALUE" becomes "X". The suffix goes only when something precedes it, so
// the result is not cut to nothing.
std::string port_name(const OutputName& output) {
    std::string name = output.name + 4;  // without "OUT_"
    const std::string value = "_VALUE";
    if (name.size() > value.size() && name.compare(name.size() - value.size(), value.size(), value) == 0)
        name.resize(name.size() - value.size());
    return name;
}

// Wrapping one side in a std::string compares the characters; two equal names may sit at different
// addresses.
bool same_field(const OutputField& a, const OutputField& b) {
    return std::string(a.name) == b.name && a.index == b.index;
}

// The other output that writes the packet field of `output`: a laser port's
// other mode.
const OutputName* other_mode(const OutputName& output) {
    for (const OutputName& row : kOutputNames)
        if (&row != &output && same_field(row.packet_value, output.packet_value)) return &row;
    return nullptr;
}

std::array<RunPort, kRunPortCount> ports_of_the_catalogue() {
    std::array<RunPort, kRunPortCount> ports{};
    size_t n = 0;
    auto add = [&](const RunPort& port) {
        // Checked before the store, since a surplus row would otherwise write past the array.
        if (n == ports.size()) throw std::logic_error("the output catalogue has more ports than kRunPortCount");
        ports[n++] = port;
    };
    for (const OutputName& row : kOutputNames) {
        if (is_text_output(row) || is_bit_output(row)) continue;
        const OutputName* bits = other_mode(row);
        add({port_name(row), row.flag, bits ? bits->flag : 0, row.width_mask, row.packet_value.name,
             row.packet_value.index, bits ? bits->mask_field : nullptr, false});
    }
    for (const OutputName& row : kOutputNames) {
        // A bit row with a partner was already merged into the partner's port by the first pass;
        // adding it here would give one output two states.
        if (!is_bit_output(row) || other_mode(row)) continue;
        add({port_name(row), 0, row.flag, row.width_mask, row.packet_value.name, row.packet_value.index,
             row.mask_field, true});
    }
    if (n != ports.size()) throw std::logic_error("the output catalogue has fewer ports than kRunPortCount");
    return ports;
}

std::array<RunSerial, 2> serials_of_the_catalogue() {
    std::array<RunSerial, 2> serials{};
    size_t n = 0;
    // Rows beyond the second serial interface are ignored, while fewer than two throw below. The
    // names point into the catalogue's own strings, past "OUT_".
    for (const OutputName& row : kOutputNames)
        if (is_text_output(row) && n < serials.size()) serials[n++] = {row.name + 4, row.flag, row.packet_value.name};
    if (n != serials.size()) throw std::logic_error("the output catalogue has no two serial interfaces");
    return serials;
}

}  // namespace

const std::array<RunPort, kRunPortCount> kRunPorts = ports_of_the_catalogue();
const std::array<RunSerial, 2> kRunSerials = serials_of_the_catalogue();

int port_width(const RunPort& port) {
    int bits = 0;
    // Counts the set bits: a mask of 0x3FF gives 10.
    for (uint32_t m = port.width_mask; m; m >>= 1) bits += m & 1;
    return bits;
}
