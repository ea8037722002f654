// Which controls the chosen controller lets the user touch.
#include <dlfcn.h>

#include "tests/panel/panel_fixture.h"

namespace {

// Sets up controllers and element records, shows them on the panel and reads back which widgets
// are enabled. Records are written directly before show, while later changes go through
// choose_entry and tick_check_box as a user's would. Two things can take an output away, a
// controller that does not offer it and occupied bits that cover it. Disabling is checked to
// affect the widgets alone, with flags and masks staying in the record.
constexpr uint32_t kAllButAnalog8_1 = OUT_ALL_DEFINED & ~OUT_ANALOG8_1;

// GTK reports a bad combo-box index as a GLib critical, not as a wx assert; made
// fatal, it fails the test. GLib is in the process through GTK.
constexpr unsigned kGLibCriticalAndWarning = (1u << 3) | (1u << 4);
// Returns the mask that was in force, so the caller can put it back. If GLib's function is not
// found, nothing is set and the result is 0.
unsigned glib_always_fatal(unsigned mask) {
    using SetFatal = unsigned (*)(unsigned);
    // Looked up by name in the running process, so the test needs no GLib header or link of its
    // own; the static keeps the result of the first lookup.
    static auto set_fatal = reinterpret_cast<SetFatal>(dlsym(RTLD_DEFAULT, "g_log_set_always_fatal"));
    return set_fatal ? set_fatal(mask) : 0;
}

}  // namespace

TEST_F(PanelTest, ABoxTheControllerCannotDriveIsDisabledAndStillShowsTheFlagTheElementSends) {
    // Controller 0 lacks analogue 8/1; controller 1 offers everything.
    HostInstance& element = build({make_controller(0, kAllButAnalog8_1), full_controller(1)});
    // A reference to the live record: what is set here is what show reads, and what the panel
    // writes later can be checked through it.
    InstanceData& r = record(element);
    r.output_flags = OUT_ANALOG8_1;
    show(element);
    EXPECT_FALSE(panel().analog8_check[0]->IsEnabled());
    EXPECT_TRUE(panel().analog8_check[0]->IsChecked());
    EXPECT_FALSE(panel().analog8_spin[0]->IsEnabled());
    EXPECT_TRUE(r.output_flags & OUT_ANALOG8_1);

    // The same element now addresses a controller that offers the output, so box and spin come
    // back without the flag having been touched.
    choose_entry(panel().controller_choice, 1);
    EXPECT_TRUE(panel().analog8_check[0]->IsEnabled());
    EXPECT_TRUE(panel().analog8_check[0]->IsChecked());
    EXPECT_TRUE(panel().analog8_spin[0]->IsEnabled());
    EXPECT_TRUE(r.output_flags & OUT_ANALOG8_1);

    choose_entry(panel().controller_choice, 0);  // and back: the box never shows it off
    EXPECT_FALSE(panel().analog8_check[0]->IsEnabled());
    EXPECT_TRUE(panel().analog8_check[0]->IsChecked());
}

TEST_F(PanelTest, OccupiedEntriesDisableOnlyTheOutputTheyFullyCoverUnderTheirOwnFlag) {
    // The pair is an output flag and its occupied bits; the four booleans are the expected enabled
    // states. 0x3FF covers a 10-bit output, whereas 0x1FF leaves bit 9 free and the control
    // usable. The two laser rows share a port but disable only the mode named by their flag.
    struct Case {
        const char* name;
        std::pair<uint32_t, uint32_t> occupied;
        bool analog10_1, laser_value_1, laser_bits_1, digital8_2;
    } cases[] = {
        {"whole 10-bit output", {OUT_ANALOG10_1, 0x3FF}, false, true, true, true},
        {"nine of ten bits", {OUT_ANALOG10_1, 0x1FF}, true, true, true, true},
        {"laser 1 value mode", {OUT_LASER1_VALUE, 0xFF}, true, false, true, true},
        {"laser 1 bit mode", {OUT_LASER1_BITS, 0xFF}, true, true, false, true},
        {"more bits than the output has", {OUT_DIGITAL8_2, 0xFFFF}, true, true, true, false},
        {"no output named", {0, 0xFFFFFFFF}, true, true, true, true},
    };
    report({full_controller(0)});
    HostInstance& element = create();
    InstanceData& r = record(element);
    // Both laser modes are set together so that one record serves the rows for either mode.
    r.output_flags = OUT_ANALOG10_1 | OUT_LASER1_VALUE | OUT_LASER1_BITS | OUT_DIGITAL8_2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the controller list while the element and panel stay, so a control disabled by
        // one case has to be enabled again by the next.
        report({make_controller(0, OUT_ALL_DEFINED, {c.occupied})});
        show(element);
        EXPECT_EQ(panel().analog10_check[0]->IsEnabled(), c.analog10_1);
        EXPECT_TRUE(panel().analog10_check[0]->IsChecked());  // the flag, enabled or not
        EXPECT_EQ(panel().analog10_spin[0]->IsEnabled(), c.analog10_1);
        EXPECT_EQ(panel().laser_value_check[0]->IsEnabled(), c.laser_value_1);
        EXPECT_EQ(panel().laser_bits_check[0]->IsEnabled(), c.laser_bits_1);
        EXPECT_TRUE(panel().laser_bits_check[0]->IsChecked());  // bit groups keep their tick
        EXPECT_EQ(panel().digital8_check[1]->IsEnabled(), c.digital8_2);
        EXPECT_EQ(panel().digital8_bit_buttons[1][0]->IsEnabled(), c.digital8_2);
    }
}

TEST_F(PanelTest, ALackingBitModeDisablesItsButtonsAndKeepsItsMask) {
    HostInstance& element = build({make_controller(0, OUT_ALL_DEFINED & ~OUT_LASER1_BITS), full_controller(1)});
    InstanceData& r = record(element);
    r.output_flags = OUT_LASER1_BITS;
    // With the mask full and the value bits clear the buttons read "0"; had showing cleared the
    // mask they would read "X".
    r.laser_bits_mask[0] = 0xFF;
    show(element);
    EXPECT_FALSE(panel().laser_bits_check[0]->IsEnabled());
    EXPECT_TRUE(panel().laser_bits_check[0]->IsChecked());
    for (wxButton* button : panel().laser_bit_buttons[0]) {
        EXPECT_FALSE(button->IsEnabled());
        EXPECT_EQ(button->GetLabel(), "0");  // what the element sends
    }
    EXPECT_EQ(r.laser_bits_mask[0], 0xFF);
    EXPECT_EQ(r.output_flags, OUT_LASER1_BITS);
}

TEST_F(PanelTest, Digital32SerialAndPulseBoxesStayUsableForAControllerWithoutThem) {
    // Panel built for controller 0's outputs; the element drives controller 1,
    // which offers nothing but occupies the low byte of the 32-bit output.
    HostInstance& element = build({full_controller(0), make_controller(1, 0, {{OUT_DIGITAL32, 0xFF}})});
    InstanceData& r = record(element);
    r.controller_index = 1;
    r.output_flags = OUT_DIGITAL32 | OUT_SERIAL1 | OUT_SERIAL2;
    r.digital32_mask = 0xFFFFFFFF;
    show(element);
    EXPECT_TRUE(panel().digital32_check->IsEnabled());
    EXPECT_TRUE(panel().serial_check[0]->IsEnabled());
    EXPECT_TRUE(panel().serial_check[1]->IsEnabled());
    EXPECT_TRUE(panel().serial_text_ctrl[0]->IsEnabled());
    EXPECT_TRUE(panel().pulse_check->IsEnabled());
    // Button 0 is the highest bit, so button k stands for bit 31 - k. Button 23 is bit 8 and free;
    // button 24 is bit 7, the first one covered by 0xFF.
    for (int k = 0; k < 32; ++k) EXPECT_EQ(panel().digital32_bit_buttons[k]->IsEnabled(), k < 24) << k;
    EXPECT_EQ(r.digital32_mask, 0xFFFFFFFFu);  // showing clears nothing
    // The contrast to the boxes above: these outputs do follow the controller, and controller 1
    // offers none.
    EXPECT_FALSE(panel().digital8_check[0]->IsEnabled());
    EXPECT_FALSE(panel().laser_value_check[1]->IsEnabled());
}

TEST_F(PanelTest, ValueControlsFollowTheirBoxes) {
    HostInstance& element = build({full_controller(0)});
    InstanceData& r = record(element);
    // Set while the pulse box is off, so the last check can tell that ticking and unticking leave
    // the duration alone.
    r.pulse_duration_us = 123456;
    show(element);
    EXPECT_FALSE(panel().pulse_duration_ctrl->IsEnabled());
    EXPECT_FALSE(panel().pulse_unit_label->IsEnabled());
    EXPECT_FALSE(panel().serial_text_ctrl[1]->IsEnabled());
    EXPECT_FALSE(panel().laser_value_spin[1]->IsEnabled());

    tick_check_box(panel().pulse_check, true);
    tick_check_box(panel().serial_check[1], true);
    tick_check_box(panel().laser_value_check[1], true);
    EXPECT_TRUE(panel().pulse_duration_ctrl->IsEnabled());
    EXPECT_TRUE(panel().pulse_unit_label->IsEnabled());
    EXPECT_TRUE(panel().serial_text_ctrl[1]->IsEnabled());
    EXPECT_TRUE(panel().laser_value_spin[1]->IsEnabled());

    tick_check_box(panel().pulse_check, false);
    EXPECT_FALSE(panel().pulse_duration_ctrl->IsEnabled());
    EXPECT_EQ(r.pulse_duration_us, 123456u);
}

TEST_F(PanelTest, AStoredControllerIndexPastTheListAddressesNoController) {
    HostInstance& element = build({full_controller(0)});
    InstanceData& r = record(element);
    // 255 is the largest index the one-byte field can hold. The record is filled afresh in each
    // round, so no index depends on what an earlier one left.
    for (uint8_t index : {uint8_t{9}, uint8_t{200}, uint8_t{255}}) {
        SCOPED_TRACE(index);
        r.controller_index = index;
        r.output_flags = OUT_ANALOG8_1 | OUT_DIGITAL32 | OUT_DIGITAL8_1;
        r.digital8_mask[0] = 0xFF;
        r.digital32_mask = 0xFF;
        // Fatal only around show, where the combo box gets its selection; the old mask is restored
        // at once so that unrelated messages later do not end the run.
        const unsigned fatal_before = glib_always_fatal(kGLibCriticalAndWarning);
        show(element);
        glib_always_fatal(fatal_before);

        // No entry is selected, yet the stored index must survive, so the selection may not be
        // written back to the record.
        EXPECT_EQ(panel().controller_choice->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(r.controller_index, index);  // kept until the user picks one
        EXPECT_FALSE(panel().analog8_check[0]->IsEnabled());
        EXPECT_FALSE(panel().digital8_check[0]->IsEnabled());
        EXPECT_EQ(r.digital8_mask[0], 0xFF);
        EXPECT_TRUE(panel().digital32_check->IsEnabled());
        EXPECT_EQ(r.digital32_mask, 0xFFu);
        EXPECT_TRUE(panel().serial_check[0]->IsEnabled());
        EXPECT_TRUE(r.output_flags & OUT_ANALOG8_1);
    }
    // Only this choice by the user replaces the stored index, 255 after the last round, with a
    // valid one.
    choose_entry(panel().controller_choice, 0);
    EXPECT_EQ(r.controller_index, 0);
    EXPECT_TRUE(panel().analog8_check[0]->IsEnabled());
}

TEST_F(PanelTest, AControllerTheHostNeverReportedOffersNothing) {
    HostInstance& element = build({full_controller(0)});
    // Unlike the indexes in the test above, 5 has an entry in the choice list and gets selected,
    // but only controller 0 was reported, so there are no outputs to offer.
    record(element).controller_index = 5;
    show(element);
    for (wxCheckBox* box : panel().analog10_check) EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(panel().laser_bits_check[1]->IsEnabled());
    EXPECT_FALSE(panel().digital16_check[1]->IsEnabled());
    EXPECT_TRUE(panel().digital32_check->IsEnabled());
    EXPECT_EQ(panel().controller_choice->GetSelection(), 5);
}
