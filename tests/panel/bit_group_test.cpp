// The tri-state bit buttons: the click cycle and the refresh that writes labels,
// enabled states and cleared masks from the record.
#include "tests/panel/panel_fixture.h"

namespace {

// Clicks the bit buttons of the panel and compares labels, enabled states and the record's value
// and mask bits. A button's state lies in two bits: mask clear reads "X", mask set reads "0" or
// "1" after the value bit. kGroups gives each group's flag, width and accessors, so one loop can
// run the click cycle over 8, 16 and 32 bits. The other tests cover what a refresh does with
// occupied bits, cleared flags, switched modes and records newer than the widgets.
struct GroupCase {
    const char* name;
    uint32_t flag;
    int width;
    wxButton** (*buttons)(EventHandler&);
    uint32_t (*value)(const InstanceData&);
    uint32_t (*mask)(const InstanceData&);
};

// The lambdas capture nothing, so they convert to the plain function pointers in GroupCase. Those
// reading narrower fields name uint32_t as their return type because the pointer types must match
// exactly.
const GroupCase kGroups[] = {
    {"laser 1", OUT_LASER1_BITS, 8, [](EventHandler& h) { return h.laser_bit_buttons[0]; },
     [](const InstanceData& r) -> uint32_t { return r.laser_value[0]; },
     [](const InstanceData& r) -> uint32_t { return r.laser_bits_mask[0]; }},
    {"laser 2", OUT_LASER2_BITS, 8, [](EventHandler& h) { return h.laser_bit_buttons[1]; },
     [](const InstanceData& r) -> uint32_t { return r.laser_value[1]; },
     [](const InstanceData& r) -> uint32_t { return r.laser_bits_mask[1]; }},
    {"digital 8/1", OUT_DIGITAL8_1, 8, [](EventHandler& h) { return h.digital8_bit_buttons[0]; },
     [](const InstanceData& r) -> uint32_t { return r.digital8_value[0]; },
     [](const InstanceData& r) -> uint32_t { return r.digital8_mask[0]; }},
    {"digital 8/2", OUT_DIGITAL8_2, 8, [](EventHandler& h) { return h.digital8_bit_buttons[1]; },
     [](const InstanceData& r) -> uint32_t { return r.digital8_value[1]; },
     [](const InstanceData& r) -> uint32_t { return r.digital8_mask[1]; }},
    {"digital 16/1", OUT_DIGITAL16_1, 16, [](EventHandler& h) { return h.digital16_bit_buttons[0]; },
     [](const InstanceData& r) -> uint32_t { return r.digital16_value[0]; },
     [](const InstanceData& r) -> uint32_t { return r.digital16_mask[0]; }},
    {"digital 16/2", OUT_DIGITAL16_2, 16, [](EventHandler& h) { return h.digital16_bit_buttons[1]; },
     [](const InstanceData& r) -> uint32_t { return r.digital16_value[1]; },
     [](const InstanceData& r) -> uint32_t { return r.digital16_mask[1]; }},
    {"digital 32", OUT_DIGITAL32, 32, [](EventHandler& h) { return h.digital32_bit_buttons; },
     [](const InstanceData& r) { return r.digital32_value; }, [](const InstanceData& r) { return r.digital32_mask; }},
};

}  // namespace

TEST_F(PanelTest, EachButtonCyclesOnlyItsOwnBitThroughX0And1) {
    HostInstance& element = build({full_controller(0)});
    InstanceData& r = record(element);
    // Each group needs its flag, since a group without it has disabled buttons.
    r.output_flags = OUT_LASER1_BITS | OUT_LASER2_BITS | OUT_DIGITAL8_1 | OUT_DIGITAL8_2 | OUT_DIGITAL16_1 |
                     OUT_DIGITAL16_2 | OUT_DIGITAL32;
    show(element);

    for (const GroupCase& g : kGroups) {
        // The first two buttons and the last: 0, 1 and 7 for a width of 8, or 0, 1 and 31 for 32.
        // A reversed or shifted bit order would show at one of them.
        for (int index : {0, 1, g.width - 1}) {
            SCOPED_TRACE(std::string(g.name) + " button " + std::to_string(index));
            // Button 0 is the highest bit: in a group of 8, button 1 gives 1 << 6, which is 0x40.
            const uint32_t bit = 1u << (g.width - 1 - index);
            wxButton* button = g.buttons(panel())[index];
            // Taken anew for each button, because a full cycle leaves the value bit set. In an
            // 8-bit group starting at 0, button 1 finds 0x80 from button 0 and leaves 0xC0.
            const uint32_t value_before = g.value(r), mask_before = g.mask(r);
            ASSERT_EQ(button->GetLabel(), "X");

            click_button(button);  // "X" -> "0": value bit clear, mask bit set
            EXPECT_EQ(g.value(r), value_before & ~bit);
            EXPECT_EQ(g.mask(r), mask_before | bit);
            EXPECT_EQ(button->GetLabel(), "0");

            click_button(button);  // "0" -> "1": value bit set
            EXPECT_EQ(g.value(r), value_before | bit);
            EXPECT_EQ(g.mask(r), mask_before | bit);
            EXPECT_EQ(button->GetLabel(), "1");

            click_button(button);  // "1" -> "X": mask bit clear, the value bit stays set
            EXPECT_EQ(g.value(r), value_before | bit);
            EXPECT_EQ(g.mask(r), mask_before);
            EXPECT_EQ(button->GetLabel(), "X");
        }
    }
    // Seven groups, three buttons each and three clicks per button make 63 callbacks, one per
    // click; show adds none.
    EXPECT_EQ(g_refresh_log.calls, 7 * 3 * 3);
}

TEST_F(PanelTest, ALabelOtherThanX01ChangesNothing) {
    report({full_controller(0)});
    HostInstance& element = create();  // built, bound, not shown: buttons still read "<<X>>"
    InstanceData& r = record(element);
    r.output_flags = OUT_DIGITAL8_1;
    // A copy of the whole record, where r goes on following the live one.
    const InstanceData before = r;

    wxButton* button = panel().digital8_bit_buttons[0][0];
    ASSERT_EQ(button->GetLabel(), "<<X>>");
    click_button(button);
    EXPECT_EQ(r.digital8_value[0], before.digital8_value[0]);
    EXPECT_EQ(r.digital8_mask[0], before.digital8_mask[0]);
    // The refresh after the event writes the untranslated label from the record.
    EXPECT_EQ(button->GetLabel(), "X");
    // The callback comes even though the click changed no bit.
    EXPECT_EQ(g_refresh_log.calls, 1);
}

TEST_F(PanelTest, RefreshFollowsGroupFlagBoxAndOccupiedBits) {
    HostInstance& element = build({make_controller(0, OUT_ALL_DEFINED, {{OUT_DIGITAL8_1, 0x0F}})});
    InstanceData& r = record(element);
    r.output_flags = OUT_DIGITAL8_1 | OUT_DIGITAL16_1;
    // 0xAA is 10101010 in binary; with a full mask, buttons 0 to 7 read it from bit 7 down, which
    // gives the alternating labels below.
    r.digital8_value[0] = 0xAA;
    r.digital8_mask[0] = 0xFF;
    r.digital16_value[0] = 0x1234;
    r.digital16_mask[0] = 0xFFFF;
    r.laser_value[0] = 0x5A;
    r.laser_bits_mask[0] = 0xFF;  // port 1 in neither mode
    const InstanceData before = r;
    show(element);
    // Compares only the first kPersistedSize bytes, so whatever the record holds beyond them may
    // differ after show.
    EXPECT_EQ(std::memcmp(&r, &before, kPersistedSize), 0) << "showing clears no mask";

    // Bits 3..0 of digital 8/1 are occupied: disabled, still showing what is sent.
    const char* expected_labels[8] = {"1", "0", "1", "0", "1", "0", "1", "0"};
    for (int k = 0; k < 8; ++k) {
        // Buttons 0 to 3 are bits 7 to 4 and free; buttons 4 to 7 are the bits covered by 0x0F.
        EXPECT_EQ(panel().digital8_bit_buttons[0][k]->IsEnabled(), k < 4) << k;
        EXPECT_EQ(panel().digital8_bit_buttons[0][k]->GetLabel(), expected_labels[k]) << k;
    }
    // A group whose flag is clear: disabled buttons.
    EXPECT_FALSE(panel().laser_bit_buttons[0][0]->IsEnabled());

    // Unchecking digital 16/1: all 16 buttons disabled, "X", mask cleared, value kept.
    tick_check_box(panel().digital16_check[0], false);
    EXPECT_EQ(r.digital16_mask[0], 0);
    EXPECT_EQ(r.digital16_value[0], 0x1234);
    for (wxButton* button : panel().digital16_bit_buttons[0]) {
        EXPECT_FALSE(button->IsEnabled());
        EXPECT_EQ(button->GetLabel(), "X");
    }
    // The mask starts again from 0, so the buttons read "X" although the value 0x1234 is still
    // stored.
    tick_check_box(panel().digital16_check[0], true);
    for (wxButton* button : panel().digital16_bit_buttons[0]) {
        EXPECT_TRUE(button->IsEnabled());
        EXPECT_EQ(button->GetLabel(), "X");
    }
}

TEST_F(PanelTest, LaserPortKeepsItsByteWhenSwitchedToBitMode) {
    HostInstance& element = build({full_controller(0)});
    InstanceData& r = record(element);
    r.output_flags = OUT_LASER1_VALUE;
    r.laser_value[0] = 0xA5;
    show(element);

    // A port is in one mode at a time: ticking the bit mode also clears the value flag. The mask
    // is still 0, so no bit is driven yet and the buttons read "X".
    tick_check_box(panel().laser_bits_check[0], true);
    EXPECT_EQ(r.output_flags & (OUT_LASER1_VALUE | OUT_LASER1_BITS), OUT_LASER1_BITS);
    EXPECT_EQ(r.laser_value[0], 0xA5);
    for (wxButton* button : panel().laser_bit_buttons[0]) {
        EXPECT_TRUE(button->IsEnabled());
        EXPECT_EQ(button->GetLabel(), "X");
    }
    // Button 2 is bit 7 - 2 = 5. The first click goes from "X" to "0", so it clears 0x20 in the
    // value, 0xA5 becoming 0x85, and sets the same bit in the mask.
    click_button(panel().laser_bit_buttons[0][2]);  // bit 5, set in 0xA5
    EXPECT_EQ(r.laser_value[0], 0x85);
    EXPECT_EQ(r.laser_bits_mask[0], 0x20);
}

TEST_F(PanelTest, AButtonLeftEnabledByALoadNotShownYetSetsNoBit) {
    HostInstance& element = build({full_controller(0)});
    record(element).output_flags = OUT_DIGITAL8_1;
    show(element);
    uint8_t image[472] = {0, 7};  // version 7, every output off
    // Replaces the record behind the panel's back: the widgets still show digital 8/1 as enabled
    // while its flag is now clear.
    vaxo_set_loaded_data(&element, sizeof image, image);  // the host shows it later

    // The click reaches a button that reads "X" and would normally set its mask bit; the record's
    // cleared flag has to win over the stale widget.
    click_button(panel().digital8_bit_buttons[0][0]);
    EXPECT_EQ(record(element).digital8_mask[0], 0);
    EXPECT_FALSE(panel().digital8_bit_buttons[0][0]->IsEnabled()) << "the refresh caught up";
    // One callback, from the click; the load itself raised none.
    EXPECT_EQ(g_refresh_log.calls, 1);
}
