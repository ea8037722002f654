// Events from controls that outlive their element or their controller.
#include "tests/panel/panel_fixture.h"

TEST_F(PanelTest, AfterResetOldControlsReachNothing) {
    HostInstance& element = build({full_controller(0)});
    wxCheckBox* old_box = panel().digital8_check[0];
    wxButton* old_button = panel().digital8_bit_buttons[0][0];
    wxSpinCtrl* old_spin = panel().analog8_spin[0];
    EXPECT_EQ(vaxo_reset_gui(), VAXO_RESET_DONE);
    EXPECT_EQ(g_panel, nullptr);
    EXPECT_FALSE(window_->GetChildren().empty());  // the controls are the host's

    const InstanceData before = record(element);
    tick_check_box(old_box, true);
    click_button(old_button);
    old_spin->SetValue(5);
    lose_focus(old_spin);
    spin_step(old_spin);
    EXPECT_EQ(std::memcmp(&record(element), &before, kPersistedSize), 0);
    EXPECT_EQ(g_refresh_log.calls, 0);

    // The host reports again and selects: a fresh panel, bound and shown.
    report({full_controller(0)});
    vaxo_select(&element, 0, VAXO_SELECTED);
    ASSERT_NE(g_panel, nullptr);
    EXPECT_EQ(panel().current_instance, &element);
    EXPECT_NE(panel().digital8_check[0], old_box);
    tick_check_box(panel().digital8_check[0], true);
    EXPECT_EQ(g_refresh_log.calls, 1);
    EXPECT_EQ(vaxo_reset_gui(), VAXO_RESET_DONE);
    EXPECT_EQ(vaxo_reset_gui(), VAXO_RESET_DONE);
}

TEST_F(PanelTest, AfterDeletingTheShownElementEventsReachNoRecord) {
    HostInstance& element = build({full_controller(0)});
    vaxo_delete_instance(&element);
    element.plugin_data = nullptr;  // freed; the fixture must not free it again
    EXPECT_EQ(panel().current_instance, nullptr);
    tick_check_box(panel().digital8_check[0], true);
    click_button(panel().digital8_bit_buttons[0][0]);
    lose_focus(panel().serial_text_ctrl[0]);
    EXPECT_EQ(g_refresh_log.calls, 0);
}

TEST_F(PanelTest, WithNoElementSelectedEventsChangeNothing) {
    HostInstance& element = build({full_controller(0)});
    const std::string shown_spin = panel().analog10_spin[0]->GetTextValue().utf8_string();
    const std::string shown_pulse = panel().pulse_duration_ctrl->GetValue().utf8_string();
    const std::string shown_serial = panel().serial_text_ctrl[0]->GetValue().utf8_string();
    vaxo_select(nullptr, 0, VAXO_SELECTED);
    EXPECT_EQ(panel().current_instance, nullptr);
    const InstanceData before = record(element);
    tick_check_box(panel().analog10_check[0], true);
    choose_entry(panel().controller_choice, 2);
    EXPECT_EQ(std::memcmp(&record(element), &before, kPersistedSize), 0);
    EXPECT_EQ(g_refresh_log.calls, 0);

    // Values put into the value controls and committed with Enter, with no
    // typing the panel hears of: ignored, like the clicks.
    panel().analog10_spin[0]->SetValue("937");
    press_enter(panel().analog10_spin[0]);
    panel().pulse_duration_ctrl->ChangeValue("2.5");
    press_enter(panel().pulse_duration_ctrl);
    panel().serial_text_ctrl[0]->ChangeValue("none");
    press_enter(panel().serial_text_ctrl[0]);

    vaxo_select(&element, 0, VAXO_SELECTED);  // the controls show the element again, not the clicks
    EXPECT_FALSE(panel().analog10_check[0]->IsChecked());
    EXPECT_EQ(panel().controller_choice->GetSelection(), 0);
    EXPECT_EQ(panel().analog10_spin[0]->GetTextValue().utf8_string(), shown_spin);
    EXPECT_EQ(panel().pulse_duration_ctrl->GetValue().utf8_string(), shown_pulse);
    EXPECT_EQ(panel().serial_text_ctrl[0]->GetValue().utf8_string(), shown_serial);
    // Leaving them is then no edit.
    lose_focus(panel().analog10_spin[0]);
    lose_focus(panel().pulse_duration_ctrl);
    lose_focus(panel().serial_text_ctrl[0]);
    EXPECT_EQ(std::memcmp(&record(element), &before, kPersistedSize), 0);
    EXPECT_EQ(g_refresh_log.calls, 0);
}

TEST_F(PanelTest, AnElementCreatedWithoutAWindowLeavesThePanelWithTheShownElement) {
    HostInstance& shown = build({full_controller(0)});
    HostInstance windowless = make_host_instance(nullptr);
    ASSERT_EQ(vaxo_create_instance(&windowless), VAXO_OK);  // a packet to build, a job to read
    EXPECT_EQ(panel().current_instance, &shown);

    tick_check_box(panel().digital8_check[0], true);
    EXPECT_TRUE(record(shown).output_flags & OUT_DIGITAL8_1);
    EXPECT_FALSE(record_of(&windowless)->output_flags & OUT_DIGITAL8_1);
    vaxo_delete_instance(&windowless);

    tick_check_box(panel().digital8_check[1], true);  // still stored, and still told
    EXPECT_TRUE(record(shown).output_flags & OUT_DIGITAL8_2);
    EXPECT_EQ(g_refresh_log.calls, 2);
    EXPECT_EQ(g_refresh_log.instance, &shown);
}
