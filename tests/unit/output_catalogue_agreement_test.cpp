// The host side's output catalogue (hostside/formats/output_names) is written
// apart from the plug-in's tables on purpose, as the independent check it is;
// this holds the two against each other: the same outputs, the same widths.
#include <gtest/gtest.h>

#include <bitset>
#include <set>

#include <vaxo/output_flags.h>

#include "hostside/formats/output_names.h"
#include "plugin/output/controller_table.h"
#include "plugin/panel/panel_outputs.h"

namespace {

uint32_t bits_of_width(int width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

TEST(OutputCatalogues, NameTheSameOutputsWithTheSameWidths) {
    uint32_t host_flags = 0;
    for (const OutputName& row : kOutputNames) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::bitset<32>(row.flag).count(), 1u);
        EXPECT_EQ(host_flags & row.flag, 0u) << "named twice";
        host_flags |= row.flag;
        EXPECT_EQ(output_width_mask(row.flag), row.width_mask) << "the controller table's width";
    }
    EXPECT_EQ(host_flags, OUT_ALL_DEFINED);

    uint32_t panel_flags = 0;
    for (const ValueOutput& output : kValueOutputs) {
        const OutputName* row = find_output(output.flag);
        ASSERT_NE(row, nullptr) << output.flag;
        SCOPED_TRACE(row->name);
        EXPECT_EQ(static_cast<uint32_t>(output.spin_max), row->width_mask) << "the panel's value range";
        EXPECT_EQ(output.value.size * 8 >= std::bitset<32>(row->width_mask).count(), true) << "its record field";
        panel_flags |= output.flag;
    }
    for (const BitGroup& group : kBitGroups) {
        const OutputName* row = find_output(group.flag);
        ASSERT_NE(row, nullptr) << group.flag;
        SCOPED_TRACE(row->name);
        EXPECT_EQ(bits_of_width(group.width), row->width_mask) << "the panel's bit buttons";
        panel_flags |= group.flag;
    }
    for (const SerialOutput& serial : kSerialOutputs) {
        const OutputName* row = find_output(serial.flag);
        ASSERT_NE(row, nullptr) << serial.flag;
        EXPECT_EQ(row->width_mask, 0u) << row->name << ": a text has no width";
        panel_flags |= serial.flag;
    }
    EXPECT_EQ(panel_flags, OUT_ALL_DEFINED) << "every output has its row in the panel";
}

}  // namespace
