// The panel driven by simulated mouse and keys, so the toolkit itself delivers
// the click, the toggle and the focus loss.
#include "tests/panel_input/real_input_fixture.h"

// A simulated pointer clicks real controls, and the tests follow each click from the event to the
// record, the control's look and the refresh callback. The first test goes on to the saved image
// and the output packet. The last one covers the opposite case, a focus loss caused by the panel
// itself, which must not count as an edit. Clicks go through `mouse_click`, which waits for the
// refresh callback, so the record can be read as soon as it returns.
TEST_F(RealInputTest, OverviewEditFromClickToSavedImageAndPacket) {
    HostInstance& element = build({make_controller(0, OUT_DIGITAL8_1)});
    InstanceData& r = record(element);
    r.output_flags = OUT_DIGITAL8_1;
    r.digital8_value[0] = 0x10;  // bit 4 high but not selected: "X"
    show(element);
    settle();
    // The buttons run from the high bit down: index 0 is bit 7, so index 3 is 7 - 3 = bit 4, whose
    // weight is 0x10.
    wxButton* fourth = panel().digital8_bit_buttons[0][3];
    ASSERT_EQ(fourth->GetLabel(), "X");
    ASSERT_EQ(fourth->GetToolTipText(), "<<Bit 4>>");

    mouse_click(fourth);

    // Leaving "X" selects the bit and starts it low, so the mask gains 0x10 and the stale 0x10 in
    // the value is cleared.
    EXPECT_EQ(r.digital8_value[0], 0x00);
    EXPECT_EQ(r.digital8_mask[0], 0x10);
    EXPECT_EQ(fourth->GetLabel(), "0");
    EXPECT_EQ(g_refresh_log.calls, 1);
    EXPECT_EQ(g_refresh_log.context, kContext);
    EXPECT_EQ(g_refresh_log.instance, &element);
    EXPECT_TRUE(template_matches(r));

    uint32_t length = 0;
    const uint8_t* image = vaxo_get_save_data(&element, &length);
    ASSERT_EQ(length, 472u);
    // Byte 30 of the image holds the value and byte 32 the mask of digital 8/1; the packet below
    // has them at 6 and 8 after its header.
    EXPECT_EQ(image[30], 0x00);
    EXPECT_EQ(image[32], 0x10);

    // The controller starts at 99 so that the 0 expected later proves the call wrote it.
    uint32_t flags = 0, controller = 99;
    int32_t code = 0;
    OutputPacket* packet = nullptr;
    ASSERT_EQ(vaxo_get_bin_value(&element, &flags, &packet, &controller, &code), VAXO_OK);
    const uint8_t* data = qelt_bin_bytes(packet) + QELT_BIN_HEADER_SIZE;
    EXPECT_EQ(data[6], 0x00);  // value AND mask: bit 4 driven low
    EXPECT_EQ(data[8], 0x10);
    EXPECT_EQ(controller, 0u);
    // `data` points into the packet, so the release comes after the last read from it.
    vaxo_release_bin_data(&element);

    mouse_click(fourth);  // "0" -> "1"
    EXPECT_EQ(r.digital8_value[0], 0x10);
    EXPECT_EQ(fourth->GetLabel(), "1");
}

TEST_F(RealInputTest, ClickingACheckBoxSwitchesItsOutputAndItsSpin) {
    HostInstance& element = build({make_controller(0, OUT_ANALOG8_1 | OUT_ANALOG8_2)});
    settle();
    ASSERT_FALSE(panel().analog8_spin[1]->IsEnabled());

    mouse_click(panel().analog8_check[1]);
    EXPECT_TRUE(panel().analog8_check[1]->IsChecked());
    EXPECT_EQ(record(element).output_flags, OUT_ANALOG8_2);
    EXPECT_TRUE(panel().analog8_spin[1]->IsEnabled());

    mouse_click(panel().analog8_check[1]);
    EXPECT_EQ(record(element).output_flags, 0u);
    EXPECT_FALSE(panel().analog8_spin[1]->IsEnabled());
    EXPECT_EQ(g_refresh_log.calls, 2);
}

TEST_F(RealInputTest, AFocusLossWhileAnElementIsShownWritesNothingBack) {
    report({make_controller(0, OUT_ANALOG8_1)});
    HostInstance& a = create();
    record(a).output_flags = OUT_ANALOG8_1;
    record(a).analog8_value[0] = 7;
    // B's analogue 8/1 is off, so showing B has to disable the very spin that holds the focus.
    HostInstance& b = create();  // analogue 8/1 off: its spin gets disabled
    vaxo_select(&a, 0, VAXO_SELECTED);
    settle();
    focus(panel().analog8_spin[0]);
    // Cleared after the focus has settled, so a call counted from here on comes from the switch to
    // B.
    g_refresh_log = {};
    // A stored edit also updates the element template, so an unchanged template is a second sign
    // that nothing was stored.
    const InstanceData template_before = g_element_template;

    vaxo_select(&b, 0, VAXO_SELECTED);  // disabling the focused spin raises a focus loss
    settle();
    EXPECT_FALSE(panel().analog8_spin[0]->IsEnabled());
    EXPECT_EQ(g_refresh_log.calls, 0);
    EXPECT_EQ(std::memcmp(&g_element_template, &template_before, kPersistedSize), 0);
    EXPECT_EQ(record(a).analog8_value[0], 7);
}
