// The host side's output catalogue (hostside/formats/output_names) is written
// apart from the plug-in's tables on purpose, as the independent check it is;
// this holds the two against each other: the same outputs, the same widths,
// the same labels and the same record fields.
#include <gtest/gtest.h>

#include <bitset>
#include <set>

#include <vaxo/output_flags.h>

#include "hostside/formats/image_layout.h"
#include "hostside/formats/output_names.h"
#include "plugin/output/controller_table.h"
#include "plugin/panel/panel_outputs.h"

namespace {

uint32_t bits_of_width(int width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// The record keeps its persisted part where the image does, so a host
// catalogue field names a record field by the image's offset and width.
RecordField host_field(const char* name, int index) {
    for (int i = 0; i < kImageLayoutCount; ++i)
        if (std::string(kImageLayout[i].name) == name)
            return record_field(kImageLayout[i].offset, kImageLayout[i].width, index);
    ADD_FAILURE() << "no image field " << name;
    return {0, 0};
}

void expect_same_field(const OutputField& host, RecordField plugin, const char* what) {
    const RecordField named = host_field(host.name, host.index);
    EXPECT_EQ(named.offset, plugin.offset) << what << ": " << host.name << "[" << host.index << "]";
    EXPECT_EQ(named.size, plugin.size) << what << ": " << host.name;
}

// The panel's label: its format with the number put in. A laser port is the
// exception: the workbench names the port's two modes apart, where the
// panel's two boxes share one label.
void expect_same_label(const OutputName& host, const char* plugin_format, int plugin_number) {
    EXPECT_EQ(host.number, plugin_number) << "the output's number";
    if (host.flag & (OUT_LASER1_VALUE | OUT_LASER2_VALUE | OUT_LASER1_BITS | OUT_LASER2_BITS)) return;
    std::string panel_label = plugin_format;
    panel_label.replace(panel_label.find("%d"), 2, std::to_string(plugin_number));
    EXPECT_EQ(output_label(host, host.label_format), panel_label) << "the panel's label";
}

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
        EXPECT_EQ(row->mask_field, nullptr) << "a value output has no mask";
        expect_same_field(row->image_value, output.value, "its record field");
        expect_same_label(*row, output.label_format, output.number);
        panel_flags |= output.flag;
    }
    for (const BitGroup& group : kBitGroups) {
        const OutputName* row = find_output(group.flag);
        ASSERT_NE(row, nullptr) << group.flag;
        SCOPED_TRACE(row->name);
        EXPECT_EQ(bits_of_width(group.width), row->width_mask) << "the panel's bit buttons";
        ASSERT_NE(row->mask_field, nullptr) << "a bit output has its mask";
        expect_same_field(row->image_value, group.value, "its value field");
        expect_same_field({row->mask_field, row->image_value.index}, group.mask, "its mask field");
        expect_same_label(*row, group.label_format, group.number);
        panel_flags |= group.flag;
    }
    for (const SerialOutput& serial : kSerialOutputs) {
        const OutputName* row = find_output(serial.flag);
        ASSERT_NE(row, nullptr) << serial.flag;
        EXPECT_EQ(row->width_mask, 0u) << row->name << ": a text has no width";
        EXPECT_EQ(host_field(row->image_value.name, 0).offset, serial.text_offset) << row->name << ": its text";
        EXPECT_EQ(output_label(*row, row->label_format), "Serial Interface " + std::to_string(serial.number))
            << "the panel's label";
        panel_flags |= serial.flag;
    }
    EXPECT_EQ(panel_flags, OUT_ALL_DEFINED) << "every output has its row in the panel";
}

}  // namespace
