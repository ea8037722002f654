// What the user edits is stored once and shown as stored; what the user only
// passes through is not stored at all. Driven by simulated keys and clicks, so
// GTK's own order of spin commit, Enter and focus loss applies.
#include "tests/panel_input/real_input_fixture.h"

#include "plugin/panel/panel_outputs.h"
#include <vaxo/vaxo_exports.h>

namespace {

// One row per way of leaving a spin after typing. The tests in this file type or click through the
// simulator and compare three things: the record, the text or state of the control, and the number
// of refresh calls, which stands for the number of stores. `g_refresh_log` is therefore cleared
// just before the gesture whose stores are counted. Passing through a control without typing must
// leave both the record and the count as they were.
struct Leaving {
    const char* name;
    bool enter_first;
    bool by_click;  // into the next spin, rather than Tab
};

}  // namespace

TEST_F(RealInputTest, ATypedSpinValueIsStoredOnceHoweverTheUserLeavesIt) {
    HostInstance& element = build({make_controller(0, OUT_ANALOG10_1 | OUT_ANALOG10_2)});
    InstanceData& r = record(element);
    r.output_flags = OUT_ANALOG10_1 | OUT_ANALOG10_2;
    show(element);
    settle();
    wxSpinCtrl* spin = panel().analog10_spin[0];
    const Leaving ways[] = {{"Tab", false, false}, {"click elsewhere", false, true}, {"Enter, then Tab", true, false}};
    // Each way types a new number, 321, 322 and then 323, so the record never holds the typed
    // value beforehand and a missing store cannot go unnoticed.
    int typed = 321;
    for (const Leaving& way : ways) {
        SCOPED_TRACE(way.name);
        g_refresh_log = {};
        type_into(spin, std::to_string(typed).c_str());
        EXPECT_EQ(g_refresh_log.calls, 0) << "typing alone stores nothing";
        EXPECT_NE(r.analog10_value[0], typed);
        if (way.enter_first) {
            press_enter_key();
            EXPECT_EQ(r.analog10_value[0], typed) << "Enter stores";
            // The count is checked again after Tab and must still be 1: leaving the spin after
            // Enter must not store the same value twice.
            EXPECT_EQ(g_refresh_log.calls, 1);
        }
        // `click_into` waits for the focus to arrive rather than for a refresh call, since
        // clicking into the second spin is no edit of it.
        if (way.by_click) click_into(panel().analog10_spin[1]);
        else tab_away(spin);
        EXPECT_EQ(r.analog10_value[0], typed);
        EXPECT_TRUE(template_matches(r));
        EXPECT_EQ(g_refresh_log.calls, 1) << "one value typed, one store";
        // The neighbouring spin only received the focus, so its value stays 0.
        EXPECT_EQ(r.analog10_value[1], 0);
        ++typed;
    }
}

TEST_F(RealInputTest, TabbingThroughControlsKeepsLoadedValuesTheyCannotShow) {
    HostInstance& element = build({make_controller(0, OUT_ANALOG10_1 | OUT_SERIAL1)});
    const InstanceData defaults = record(element);
    // Both analogue values exceed the spin's maximum of 1023, 1024 by just one. The pulse lengths
    // are 0 and 12000000 us, which is 12 s, so neither case can be shown as stored.
    struct Loaded {
        const char* name;
        uint16_t analog10;
        uint32_t pulse_us;
    } cases[] = {{"pulse of 0 us", 5000, 0}, {"pulse beyond 10 s", 1024, 12000000}};
    for (const Loaded& c : cases) {
        SCOPED_TRACE(c.name);
        InstanceData& r = record(element);
        // Restores the initial persisted fields, so the second case does not inherit anything from
        // the first.
        copy_persisted(r, defaults);
        r.output_flags = OUT_ANALOG10_1 | OUT_SERIAL1;
        r.pulse_flags = PULSE_ENABLED;
        r.analog10_value[0] = c.analog10;
        r.pulse_duration_us = c.pulse_us;
        show(element);
        settle();
        uint32_t length = 0;
        const uint8_t* image = vaxo_get_save_data(&element, &length);
        // The bytes are copied so that the comparison does not depend on this buffer outliving the
        // second vaxo_get_save_data call.
        const std::vector<uint8_t> before(image, image + length);
        g_refresh_log = {};

        for (wxWindow* control : std::initializer_list<wxWindow*>{
                 panel().analog10_spin[0], panel().pulse_duration_ctrl, panel().serial_text_ctrl[0]}) {
            // Nothing is typed between gaining and losing the focus. Storing what the control
            // displays would turn 5000 into 1023 here.
            focus(control);
            tab_away(control);
        }

        image = vaxo_get_save_data(&element, &length);
        // Comparing the whole image also catches a change to a field that is not checked by name,
        // such as the serial text.
        EXPECT_EQ(std::vector<uint8_t>(image, image + length), before);
        EXPECT_EQ(r.analog10_value[0], c.analog10);
        EXPECT_EQ(r.pulse_duration_us, c.pulse_us);
        EXPECT_EQ(g_refresh_log.calls, 0) << "nothing was edited";
    }
}

TEST_F(RealInputTest, ALaserPortInBitModeShowsItsValueBoxOffAndItsBitsAsClicked) {
    HostInstance& element = build({make_controller(0, OUT_LASER1_VALUE | OUT_LASER1_BITS)});
    InstanceData& r = record(element);
    r.output_flags = OUT_LASER1_VALUE;
    show(element);
    settle();
    wxSpinCtrl* value_spin = panel().laser_value_spin[0];
    // Index 0 is the highest bit, so this button's weight is 0x80.
    wxButton* bit7 = panel().laser_bit_buttons[0][0];

    // The two modes of a port exclude each other: switching the bits on replaces the value flag
    // instead of adding to it.
    mouse_click(panel().laser_bits_check[0]);
    ASSERT_EQ(r.output_flags, OUT_LASER1_BITS);
    EXPECT_FALSE(panel().laser_value_check[0]->IsChecked()) << "the value mode is off, and shown off";
    EXPECT_FALSE(value_spin->IsEnabled());
    // The first click puts 0x80 into the mask with the bit low, and the second raises the bit in
    // the value, so both end at 0x80.
    mouse_click(bit7);  // "X" -> "0"
    mouse_click(bit7);  // "0" -> "1"
    ASSERT_EQ(r.laser_value[0], 0x80);
    ASSERT_EQ(r.laser_bits_mask[0], 0x80);
    // The spin is disabled in bit mode but still follows the shared port value, here 128.
    EXPECT_EQ(value_spin->GetValue(), 0x80) << "the spin shows the port's value";

    // Back to value mode, where a typed value is stored as ever; the bit mode's
    // mask goes with its mode.
    mouse_click(panel().laser_value_check[0]);
    ASSERT_EQ(r.output_flags, OUT_LASER1_VALUE);
    EXPECT_EQ(r.laser_bits_mask[0], 0);
    EXPECT_FALSE(panel().laser_bits_check[0]->IsChecked());
    // The mode and bit clicks above also called the host back, so the count restarts for the typed
    // value.
    g_refresh_log = {};
    type_into(value_spin, "7");
    tab_away(value_spin);
    EXPECT_EQ(r.laser_value[0], 7);
    EXPECT_EQ(g_refresh_log.calls, 1);
}

TEST_F(RealInputTest, AfterEnterTheControlShowsWhatWasStored) {
    HostInstance& element = build({make_controller(0, OUT_ANALOG8_1)});
    InstanceData& r = record(element);
    r.output_flags = OUT_ANALOG8_1;
    r.pulse_flags = PULSE_ENABLED;
    show(element);
    settle();

    wxSpinCtrl* spin = panel().analog8_spin[0];
    // 300 does not fit the 8-bit output, so Enter stores 255 and the control must then read 255 as
    // well.
    type_into(spin, "300");
    press_enter_key();
    EXPECT_EQ(r.analog8_value[0], 255);
    // The text is compared, because a numeric value of 255 would not show whether "300" was still
    // on display.
    EXPECT_EQ(spin->GetTextValue(), "255");

    qeltFloatCtrl* duration = panel().pulse_duration_ctrl;
    // 1.9996 ms is 1999.6 us and rounds to 2000, shown as "2.000". Cutting the fraction off would
    // give 1999.
    type_into(duration, "1.9996");
    press_enter_key();
    EXPECT_EQ(r.pulse_duration_us, 2000u);
    EXPECT_EQ(duration->GetValue(), "2.000");
}

TEST_F(RealInputTest, ABoxShowsTheOutputTheElementSendsAcrossAControllerSwitch) {
    // Controller 1 lacks laser port 1.
    HostInstance& element = build({make_controller(0, OUT_ALL_DEFINED),
                                   make_controller(1, OUT_ALL_DEFINED & ~OUT_LASER1_VALUE)});
    settle();
    InstanceData& r = record(element);
    // The box has to be ticked first, because the spin of an output that is off is disabled and
    // takes no typing.
    mouse_click(panel().laser_value_check[0]);
    type_into(panel().laser_value_spin[0], "200");
    tab_away(panel().laser_value_spin[0]);
    ASSERT_EQ(r.laser_value[0], 200);

    // A controller that lacks the output disables its box but does not clear the flag, so
    // switching back finds both the flag and the 200 intact.
    choose_entry(panel().controller_choice, 1);
    EXPECT_FALSE(panel().laser_value_check[0]->IsEnabled());
    EXPECT_TRUE(panel().laser_value_check[0]->IsChecked()) << "the element still sends it";
    choose_entry(panel().controller_choice, 0);
    settle();
    EXPECT_TRUE(panel().laser_value_check[0]->IsEnabled());
    EXPECT_TRUE(panel().laser_value_check[0]->IsChecked());
    EXPECT_TRUE(panel().laser_value_spin[0]->IsEnabled());
    EXPECT_EQ(panel().laser_value_spin[0]->GetValue(), 200);
    EXPECT_TRUE(r.output_flags & OUT_LASER1_VALUE);
}
