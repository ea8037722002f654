// Selecting an element fills the panel from its record.
#include "tests/panel/panel_fixture.h"

// Each test writes fields straight into an element's record, selects the element, and reads the
// panel's controls back. Controls take their values when a selection carries VAXO_SELECTED, so a
// record changed after `build` needs another `show` before the controls can be checked. Without
// that state the selection only changes which element later events edit. The remaining tests cover
// what showing must leave alone: outputs the controller does not offer, values wider than their
// spins, and a panel that has no controls.
TEST_F(PanelTest, EveryControlShowsItsField) {
    HostInstance& element = build({full_controller(0), full_controller(8)});
    InstanceData& r = record(element);
    r.controller_index = 8;
    // The flags leave an unflagged neighbour beside a flagged output in most families, so a box
    // wired to the wrong index would fail. Laser port 2 is in value mode and port 1 in bit mode,
    // which covers both modes in one showing.
    r.output_flags = OUT_LASER2_VALUE | OUT_ANALOG8_2 | OUT_ANALOG10_4 | OUT_ANALOG12_1 | OUT_ANALOG16_2 |
                     OUT_LASER1_BITS | OUT_DIGITAL8_1 | OUT_DIGITAL16_2 | OUT_DIGITAL32 | OUT_SERIAL2;
    r.laser_value[0] = 11;
    r.laser_value[1] = 22;
    r.analog8_value[0] = 33;
    r.analog8_value[1] = 255;
    for (int k = 0; k < 6; ++k) r.analog10_value[k] = static_cast<uint16_t>(100 + k);
    for (int k = 0; k < 3; ++k) r.analog12_value[k] = static_cast<uint16_t>(4000 + k);
    // Gives 65533, 65534 and 65535, the last being the largest a 16-bit field holds, so a spin
    // with a signed 16-bit range could not show them.
    for (int k = 0; k < 3; ++k) r.analog16_value[k] = static_cast<uint16_t>(65533 + k);
    r.pulse_flags = 1;
    r.pulse_duration_us = 1;
    std::strcpy(r.serial_text1, "[CR][LF]");
    // Only the characters are written here, no terminator, and all 200 are expected back in the
    // text control.
    std::memset(r.serial_text2, 'z', 200);
    show(element);
    EventHandler& h = panel();

    EXPECT_EQ(h.controller_choice->GetSelection(), 8);
    EXPECT_TRUE(h.controller_choice->IsEnabled());
    EXPECT_EQ(h.laser_value_spin[0]->GetValue(), 11);  // shown although its flag is clear
    EXPECT_EQ(h.laser_value_spin[1]->GetValue(), 22);
    EXPECT_EQ(h.analog8_spin[0]->GetValue(), 33);
    EXPECT_EQ(h.analog8_spin[1]->GetValue(), 255);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(h.analog10_spin[k]->GetValue(), 100 + k);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(h.analog12_spin[k]->GetValue(), 4000 + k);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(h.analog16_spin[k]->GetValue(), 65533 + k);

    const std::pair<wxCheckBox*, bool> boxes[] = {
        {h.laser_value_check[0], false}, {h.laser_value_check[1], true}, {h.analog8_check[0], false},
        {h.analog8_check[1], true},      {h.analog10_check[3], true},    {h.analog10_check[4], false},
        {h.analog12_check[0], true},     {h.analog16_check[0], false},   {h.analog16_check[1], true},
        {h.laser_bits_check[0], true},   {h.laser_bits_check[1], false}, {h.digital8_check[0], true},
        {h.digital8_check[1], false},    {h.digital16_check[1], true},   {h.digital32_check, true},
        {h.serial_check[0], false},      {h.serial_check[1], true},      {h.pulse_check, true},
    };
    for (const auto& [box, checked] : boxes) EXPECT_EQ(box->IsChecked(), checked) << box->GetLabel();

    EXPECT_EQ(h.serial_text_ctrl[0]->GetValue(), "[CR][LF]");
    EXPECT_EQ(h.serial_text_ctrl[1]->GetValue(), wxString('z', 200));
    EXPECT_EQ(h.pulse_duration_ctrl->GetValue(), "0.001");
    // The test sets no mask bit for the 32-bit output, so its buttons read "X" although the output
    // itself is on.
    EXPECT_EQ(h.digital32_bit_buttons[0]->GetLabel(), "X");
}

TEST_F(PanelTest, PulseLengthIsShownInMillisecondsFromAnUnsignedWord) {
    HostInstance& element = build({full_controller(0)});
    // The record holds microseconds and the text has three decimals of a millisecond: 500000 /
    // 1000 gives "500.000". The largest word, 4294967295, must give "4294967.295"; read as a
    // signed number it would be -1.
    const std::pair<uint32_t, const char*> cases[] = {
        {500000, "500.000"}, {1, "0.001"}, {0xFFFFFFFFu, "4294967.295"}};
    for (const auto& [microseconds, shown] : cases) {
        record(element).pulse_duration_us = microseconds;
        show(element);
        EXPECT_EQ(panel().pulse_duration_ctrl->GetValue(), shown);
    }
}

TEST_F(PanelTest, SelectFlagBit2AloneDisablesTheControllerChoice) {
    HostInstance& element = build({full_controller(0)});
    // 4 and 0xFFFFFFFF have bit 2 set, while 0, 3 and 0xFFFFFFFB have it clear. Starting with a
    // locked showing also proves that the next one enables the choice again.
    for (uint32_t flags : {4u, 0u, 3u, 0xFFFFFFFBu, 0xFFFFFFFFu}) {
        show(element, flags);
        EXPECT_EQ(panel().controller_choice->IsEnabled(), !(flags & VAXO_SELECT_CONTROLLER_LOCKED)) << flags;
        EXPECT_TRUE(panel().pulse_check->IsEnabled());
    }
}

TEST_F(PanelTest, SelectingWithoutShowingOnlyRebindsThePanel) {
    HostInstance& a = build({full_controller(0)});
    HostInstance& b = create();
    record(b).output_flags = OUT_ANALOG8_1;
    record(b).analog8_value[0] = 99;
    // Creating B came in between, so A is shown once more to make sure the controls hold A's
    // values before B is bound.
    vaxo_select(&a, 0, VAXO_SELECTED);
    // The state argument lacks VAXO_SELECTED, so the panel is bound to B while its controls keep
    // showing A.
    vaxo_select(&b, 0, 0);
    EXPECT_EQ(panel().current_instance, &b);
    // B has this output on with the value 99, so a clear box and a 0 can only be A's state.
    EXPECT_FALSE(panel().analog8_check[0]->IsChecked());
    EXPECT_EQ(panel().analog8_spin[0]->GetValue(), 0);

    tick_check_box(panel().digital8_check[1], true);  // the next event edits b
    EXPECT_TRUE(record(b).output_flags & OUT_DIGITAL8_2);
    EXPECT_FALSE(record(a).output_flags & OUT_DIGITAL8_2);
}

TEST_F(PanelTest, OutputsWithoutControlsKeepTheirFlagAndValue) {
    // The controller offers digital 8/1 alone, while the record also has analogue 8/1 on, as a
    // loaded element might.
    HostInstance& element = build({make_controller(0, OUT_DIGITAL8_1)});
    InstanceData& r = record(element);
    r.output_flags = OUT_ANALOG8_1 | OUT_DIGITAL8_1;
    r.analog8_value[0] = 42;
    show(element);
    // The click makes the panel store an edit. If that store rebuilt the flags from the boxes,
    // analogue 8/1 would be lost here.
    click_button(panel().digital8_bit_buttons[0][0]);
    EXPECT_EQ(r.output_flags, OUT_ANALOG8_1 | OUT_DIGITAL8_1);
    EXPECT_EQ(r.analog8_value[0], 42);
}

TEST_F(PanelTest, ABareControllerShowsNothing) {
    report({full_controller(0)});
    // Without a window there is nowhere to put controls, yet creating the element must still make
    // the panel object. This instance is not in `elements_`, so the test deletes it itself.
    HostInstance no_window = make_host_instance(nullptr);
    ASSERT_EQ(vaxo_create_instance(&no_window), VAXO_OK);
    ASSERT_NE(g_panel, nullptr);
    EXPECT_EQ(panel().controller_choice, nullptr);

    HostInstance shown = make_host_instance(window_);
    // Both instances share one record, so a single vaxo_delete_instance at the end is enough.
    shown.plugin_data = no_window.plugin_data;
    vaxo_select(&shown, 0, VAXO_SELECTED);  // a controller exists, so no panel is built
    EXPECT_EQ(panel().controller_choice, nullptr);
    EXPECT_TRUE(window_->GetChildren().empty());
    EXPECT_FALSE(panel().updating);
    vaxo_select(nullptr, 0, 0);  // `shown` is a local: the panel must not stay bound to it
    vaxo_delete_instance(&no_window);
}

TEST_F(PanelTest, ALoadedValuePastItsSpinRangeIsShownClampedAndKept) {
    HostInstance& element = build({full_controller(0)});
    InstanceData& r = record(element);
    // 5000 lies above the 10-bit maximum of 1023 and 65535 above the 12-bit maximum of 4095. The
    // spins show the maximum, and the record must not pick up that clamped number.
    r.analog10_value[0] = 5000;
    r.analog12_value[2] = 65535;
    show(element);
    EXPECT_EQ(panel().analog10_spin[0]->GetValue(), 1023);
    EXPECT_EQ(panel().analog12_spin[2]->GetValue(), 4095);
    EXPECT_EQ(r.analog10_value[0], 5000);
    EXPECT_EQ(r.analog12_value[2], 65535);
}
