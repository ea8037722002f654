// Every row of the edit table, and what each handled event does afterwards:
// template refresh, availability, refresh callback.
#include <functional>

#include "tests/panel/panel_fixture.h"

namespace {

// One row of the edit table. A row names only the fields its event may change, because the test
// compares the rest of the persisted record as well.
struct EditCase {
    const char* name;
    std::function<void(InstanceData&)> before;  // the stored element, then shown
    std::function<void(EventHandler&)> act;
    std::function<void(InstanceData&)> expect_change;  // applied to a copy of the record before
};

// Array arguments count from zero while the row names count from one, so "analogue 10/6" ticks
// analog10_check[5]. Rows do not build on each other: the test puts the persisted record back to
// its defaults before each one.
std::vector<EditCase> edit_cases() {
    using H = EventHandler;
    using R = InstanceData;
    // Rows that start from the untouched defaults assign output_flags as a whole word instead of
    // adding a bit, so they also require that the defaults hold no other output flag.
    auto nothing = [](R&) {};
    // The laser rows pin down an exclusive pair: ticking one mode drops the other, and unticking
    // either drops both. Bits 19 and 25 in the 16/3 row belong to no output of the panel and must
    // survive the edit. In the value rows SetValue and ChangeValue only fill the control; the
    // Enter, spin step or focus loss that follows commits it. The analogue numbers are the tops of
    // their ranges, such as 1023 for 10 bits.
    return {
        {"controller choice", nothing, [](H& h) { choose_entry(h.controller_choice, 3); },
         [](R& r) { r.controller_index = 3; }},
        {"laser 1 value box clears bit mode", [](R& r) { r.output_flags = OUT_LASER1_BITS; },
         [](H& h) { tick_check_box(h.laser_value_check[0], true); },
         [](R& r) { r.output_flags = OUT_LASER1_VALUE; }},
        {"laser 1 bits box clears value mode", [](R& r) { r.output_flags = OUT_LASER1_VALUE; },
         [](H& h) { tick_check_box(h.laser_bits_check[0], true); },
         [](R& r) { r.output_flags = OUT_LASER1_BITS; }},
        {"unchecking laser 2 value clears both modes", [](R& r) { r.output_flags = OUT_LASER2_VALUE | OUT_LASER2_BITS; },
         [](H& h) { tick_check_box(h.laser_value_check[1], false); }, [](R& r) { r.output_flags = 0; }},
        {"unchecking laser 2 bits clears both modes", [](R& r) { r.output_flags = OUT_LASER2_VALUE | OUT_LASER2_BITS; },
         [](H& h) { tick_check_box(h.laser_bits_check[1], false); }, [](R& r) { r.output_flags = 0; }},
        {"analogue 8/2", nothing, [](H& h) { tick_check_box(h.analog8_check[1], true); },
         [](R& r) { r.output_flags = OUT_ANALOG8_2; }},
        {"analogue 10/6", nothing, [](H& h) { tick_check_box(h.analog10_check[5], true); },
         [](R& r) { r.output_flags = OUT_ANALOG10_6; }},
        {"analogue 12/3", nothing, [](H& h) { tick_check_box(h.analog12_check[2], true); },
         [](R& r) { r.output_flags = OUT_ANALOG12_3; }},
        {"analogue 16/1", nothing, [](H& h) { tick_check_box(h.analog16_check[0], true); },
         [](R& r) { r.output_flags = OUT_ANALOG16_1; }},
        {"analogue 16/2", nothing, [](H& h) { tick_check_box(h.analog16_check[1], true); },
         [](R& r) { r.output_flags = OUT_ANALOG16_2; }},
        {"analogue 16/3 off keeps the rest", [](R& r) { r.output_flags = OUT_ANALOG16_3 | (1u << 19) | (1u << 25); },
         [](H& h) { tick_check_box(h.analog16_check[2], false); },
         [](R& r) { r.output_flags = (1u << 19) | (1u << 25); }},
        {"digital 8/2", nothing, [](H& h) { tick_check_box(h.digital8_check[1], true); },
         [](R& r) { r.output_flags = OUT_DIGITAL8_2; }},
        {"digital 16/1", nothing, [](H& h) { tick_check_box(h.digital16_check[0], true); },
         [](R& r) { r.output_flags = OUT_DIGITAL16_1; }},
        {"digital 32", nothing, [](H& h) { tick_check_box(h.digital32_check, true); },
         [](R& r) { r.output_flags = OUT_DIGITAL32; }},
        {"serial 2", nothing, [](H& h) { tick_check_box(h.serial_check[1], true); },
         [](R& r) { r.output_flags = OUT_SERIAL2; }},
        {"pulse", nothing, [](H& h) { tick_check_box(h.pulse_check, true); }, [](R& r) { r.pulse_flags = 1; }},
        {"laser value through Enter leaves flags and mask",
         [](R& r) { r.output_flags = OUT_LASER2_VALUE; r.laser_bits_mask[1] = 0; },
         [](H& h) { h.laser_value_spin[1]->SetValue(200); press_enter(h.laser_value_spin[1]); },
         [](R& r) { r.laser_value[1] = 200; }},
        {"analogue 8 through a spin step", nothing,
         [](H& h) { h.analog8_spin[0]->SetValue(255); spin_step(h.analog8_spin[0]); },
         [](R& r) { r.analog8_value[0] = 255; }},
        {"analogue 10 through focus loss", nothing,
         [](H& h) { h.analog10_spin[3]->SetValue(1023); lose_focus(h.analog10_spin[3]); },
         [](R& r) { r.analog10_value[3] = 1023; }},
        {"analogue 12 through Enter", nothing,
         [](H& h) { h.analog12_spin[1]->SetValue(4095); press_enter(h.analog12_spin[1]); },
         [](R& r) { r.analog12_value[1] = 4095; }},
        {"analogue 16 through Enter", nothing,
         [](H& h) { h.analog16_spin[2]->SetValue(65535); press_enter(h.analog16_spin[2]); },
         [](R& r) { r.analog16_value[2] = 65535; }},
        {"serial 1 text keeps its markers", nothing,
         [](H& h) { h.serial_text_ctrl[0]->ChangeValue("A[CR]B[LF]"); press_enter(h.serial_text_ctrl[0]); },
         [](R& r) { std::strcpy(r.serial_text1, "A[CR]B[LF]"); }},
        {"serial 2 text through focus loss", nothing,
         [](H& h) { h.serial_text_ctrl[1]->ChangeValue(""); lose_focus(h.serial_text_ctrl[1]); },
         [](R& r) { r.serial_text2[0] = '\0'; }},
    };
}

}  // namespace

TEST_F(PanelTest, EachControlChangesItsOwnFieldAndTellsTheHost) {
    // Controller 3 is reported as well because the first row chooses it.
    HostInstance& element = build({full_controller(0), full_controller(3)});
    for (const EditCase& c : edit_cases()) {
        SCOPED_TRACE(c.name);
        // A reference to the element's own record, so what the handler writes is visible through r
        // without fetching it again.
        InstanceData& r = record(element);
        InstanceData defaults;
        set_builtin_defaults(defaults);
        copy_persisted(r, defaults);
        c.before(r);
        // Comes after before(), so that the controls already agree with the stored flags when the
        // event arrives.
        show(element);
        // Copied after show() and before the event, so a difference found below can only come from
        // the event.
        InstanceData expected = r;
        c.expect_change(expected);
        g_refresh_log = {};

        c.act(panel());

        // A stray write to a neighbouring persisted field fails here too, which a check of the
        // edited field alone would miss.
        EXPECT_EQ(std::memcmp(&r, &expected, kPersistedSize), 0);
        EXPECT_TRUE(template_matches(r));
        // Exactly one call also means that filling a control with SetValue or ChangeValue does not
        // count as an edit, and that a laser box which unticks its partner does not report twice.
        EXPECT_EQ(g_refresh_log.calls, 1);
        EXPECT_EQ(g_refresh_log.context, kContext);
        EXPECT_EQ(g_refresh_log.instance, &element);
    }
}

TEST_F(PanelTest, CheckingOneLaserModeUnticksTheOtherBoxAndDisablesItsSpin) {
    HostInstance& element = build({full_controller(0)});
    record(element).output_flags = OUT_LASER1_VALUE;
    show(element);
    // There is no second show() after this tick: the handler itself has to bring the other box and
    // its spin control into line with the new flags.
    tick_check_box(panel().laser_bits_check[0], true);
    EXPECT_FALSE(panel().laser_value_check[0]->IsChecked()) << "the box shows the flag the element sends";
    EXPECT_FALSE(panel().laser_value_spin[0]->IsEnabled());
}

// The control holds milliseconds and the record whole microseconds, so the typed number is
// multiplied by 1000 and rounded to the nearest: "0.0014" is 1.4 and gives 1, "0.0015" is 1.5 and
// gives 2.
TEST_F(PanelTest, PulseDurationIsRoundedToMicroseconds) {
    HostInstance& element = build({full_controller(0)});
    struct Case {
        const char* typed;
        uint32_t microseconds;
    } cases[] = {{"1.001", 1001}, {"0.001", 1}, {"2.5", 2500}, {"10000", 10000000}, {"0.0014", 1}, {"0.0015", 2}};
    // The rows share one control and one record without a reset. Neighbouring rows expect
    // different results, so a commit that was ignored would leave the previous value behind and
    // fail.
    for (const Case& c : cases) {
        panel().pulse_duration_ctrl->ChangeValue(c.typed);
        press_enter(panel().pulse_duration_ctrl);
        EXPECT_EQ(record(element).pulse_duration_us, c.microseconds) << c.typed;
    }
    panel().pulse_duration_ctrl->ChangeValue("7.25");
    // The second way to commit, with the same conversion: 7.25 ms becomes 7250. The returned true
    // means the event was skipped, that is, passed on to the toolkit.
    EXPECT_TRUE(lose_focus(panel().pulse_duration_ctrl));
    EXPECT_EQ(record(element).pulse_duration_us, 7250u);
}

// wxWidgets expects handlers of focus events to skip them, since the native control has its own
// work to do when it loses focus. Spin steps and commands are finished once the panel has handled
// them.
TEST_F(PanelTest, FocusLossLetsTheToolkitHandleItButSpinStepsAndCommandsDoNot) {
    build({full_controller(0)});
    panel().analog8_spin[0]->SetValue(1);
    EXPECT_TRUE(lose_focus(panel().analog8_spin[0]));
    // A new value before the second event, so that the spin step has an edit of its own to commit.
    panel().analog8_spin[0]->SetValue(2);
    EXPECT_FALSE(spin_step(panel().analog8_spin[0]));
    // Built by hand instead of with tick_check_box(), so that the skipped state can be read from
    // the event afterwards.
    wxCommandEvent command(wxEVT_CHECKBOX, panel().pulse_check->GetId());
    send_event(panel().pulse_check, command);
    EXPECT_FALSE(command.GetSkipped());
    // The focus loss, the spin step and the check box event make one call each.
    EXPECT_EQ(g_refresh_log.calls, 3);
}

TEST_F(PanelTest, WhileUpdatingEveryEventIsIgnored) {
    HostInstance& element = build({full_controller(0)});
    InstanceData& r = record(element);
    // Digital 8/1 is on and shown, so that the click on one of its bit buttons below would have
    // something to change.
    r.output_flags = OUT_DIGITAL8_1;
    show(element);
    // Both are copies, not references, because the live record and the template are compared with
    // them after the events.
    const InstanceData before = r;
    const InstanceData template_before = g_element_template;
    g_refresh_log = {};

    // Set by hand to hold the panel in the state in which it ignores its controls' events.
    panel().updating = true;
    tick_check_box(panel().analog8_check[0], true);
    click_button(panel().digital8_bit_buttons[0][0]);
    panel().analog10_spin[0]->SetValue(77);
    press_enter(panel().analog10_spin[0]);
    EXPECT_FALSE(spin_step(panel().analog10_spin[0]));
    // Outside an update the same event returns true, so the check of the flag has to come before
    // the decision to skip.
    EXPECT_FALSE(lose_focus(panel().analog10_spin[0]));  // not even skipped
    panel().updating = false;

    EXPECT_EQ(std::memcmp(&r, &before, kPersistedSize), 0);
    EXPECT_EQ(std::memcmp(&g_element_template, &template_before, kPersistedSize), 0);
    EXPECT_EQ(g_refresh_log.calls, 0);
}

TEST_F(PanelTest, ShowingAnElementWritesNothingBackAndCallsNothing) {
    HostInstance& element = build({make_controller(0, OUT_ALL_DEFINED, {{OUT_DIGITAL8_1, 0x01}})});
    InstanceData& r = record(element);
    // The record is made awkward on purpose: bit 0 of digital 8/1 is occupied on controller 0,
    // digital 16/2 has a mask but is off, and the chosen controller is unknown. Showing it must
    // not tidy up any of this.
    r.output_flags = OUT_DIGITAL8_1 | OUT_SERIAL1;
    r.digital8_mask[0] = 0x03;  // one of them occupied
    r.digital16_mask[1] = 0xFFFF;  // an output that is off
    r.controller_index = 7;  // not reported: offers nothing
    std::strcpy(r.serial_text1, "typed");
    g_refresh_log = {};
    // Taken while controller_index is 7, which is why the index is put back to 7 before the
    // comparison below.
    const InstanceData before = r;
    const InstanceData template_before = g_element_template;

    show(element);  // sets a serial text
    r.controller_index = 0;
    show(element);
    EXPECT_FALSE(panel().updating);
    r.controller_index = 7;
    EXPECT_EQ(std::memcmp(&r, &before, kPersistedSize), 0);
    EXPECT_EQ(g_refresh_log.calls, 0);
    EXPECT_EQ(std::memcmp(&g_element_template, &template_before, kPersistedSize), 0);

    // The controller reported later: the bits come back usable, as they were.
    report({make_controller(7, OUT_ALL_DEFINED)});
    show(element);
    // Bit buttons run from the highest bit down, so indices 7 and 6 are bits 0 and 1, the two set
    // in the mask 0x03.
    EXPECT_TRUE(panel().digital8_bit_buttons[0][7]->IsEnabled());
    EXPECT_EQ(panel().digital8_bit_buttons[0][7]->GetLabel(), "0");
    EXPECT_EQ(panel().digital8_bit_buttons[0][6]->GetLabel(), "0");
    EXPECT_EQ(r.digital8_mask[0], 0x03);
}

TEST_F(PanelTest, AnEditClearsOnlyTheMaskBitsItConcerns) {
    // Controller 0 occupies the low nibble of digital 8/1; controller 1 the high one.
    HostInstance& element = build({make_controller(0, OUT_ALL_DEFINED, {{OUT_DIGITAL8_1, 0x0F}}),
                                   make_controller(1, OUT_ALL_DEFINED & ~OUT_DIGITAL16_1, {{OUT_DIGITAL8_1, 0xF0}})});
    InstanceData& r = record(element);
    r.output_flags = OUT_DIGITAL8_1 | OUT_DIGITAL8_2 | OUT_DIGITAL16_1;
    r.digital8_mask[0] = 0xFF;
    r.digital8_mask[1] = 0xFF;
    r.digital16_mask[0] = 0x00FF;
    show(element);

    tick_check_box(panel().analog8_check[0], true);  // concerns no mask
    // The low nibble is occupied on controller 0, yet it stays: an unrelated edit does not clean
    // up masks.
    EXPECT_EQ(r.digital8_mask[0], 0xFF);
    tick_check_box(panel().digital8_check[1], false);  // an output off loses its bits
    EXPECT_EQ(r.digital8_mask[1], 0);
    EXPECT_EQ(r.digital8_mask[0], 0xFF);
    choose_entry(panel().controller_choice, 1);  // the bits the new controller cannot drive go
    // Controller 1 occupies 0xF0, so of 0xFF only 0x0F is left.
    EXPECT_EQ(r.digital8_mask[0], 0x0F);
    EXPECT_EQ(r.digital16_mask[0], 0) << "an output the controller lacks";
    // Only the bits are dropped. The output stays switched on in the record although the chosen
    // controller does not have it.
    EXPECT_TRUE(r.output_flags & OUT_DIGITAL16_1);
}

TEST_F(PanelTest, AnEventOfNoKnownControlStillRefreshesTemplateAndHost) {
    HostInstance& element = build({full_controller(0)});
    InstanceData& r = record(element);
    r.controller_index = 4;  // not yet in the template
    const InstanceData before = r;
    wxCommandEvent stray(wxEVT_BUTTON, wxWindow::NewControlId());
    // The handler is called directly because no control carries this fresh id. The index 4 written
    // above is what makes the template refresh visible: without it the template could match before
    // the event.
    panel().OnControlEvent(stray);
    EXPECT_EQ(std::memcmp(&r, &before, kPersistedSize), 0);
    EXPECT_TRUE(template_matches(r));
    EXPECT_EQ(g_refresh_log.calls, 1);
}

TEST_F(PanelTest, AnElementWithoutCallbackIsStillEdited) {
    report({full_controller(0)});
    HostInstance& element = create();
    // The element is set up by hand instead of with build(), so that the callback is already null
    // when the element is shown.
    vaxo_set_refresh_callback(&element, nullptr);
    show(element);
    tick_check_box(panel().digital32_check, true);
    EXPECT_TRUE(record(element).output_flags & OUT_DIGITAL32);
    EXPECT_EQ(g_refresh_log.calls, 0);
}

// A new element takes its persisted fields from the template, which each handled edit refreshes
// from the edited record.
TEST_F(PanelTest, TheNextElementStartsFromTheElementEditedLast) {
    HostInstance& a = build({full_controller(0), full_controller(3)});
    const uint8_t old_image[64] = {0, 3};  // version 3, everything else zero
    vaxo_set_loaded_data(&a, sizeof old_image, old_image);
    show(a);
    choose_entry(panel().controller_choice, 3);
    tick_check_box(panel().digital8_check[0], true);

    HostInstance& b = create();  // same window: no second panel, still bound to a
    EXPECT_EQ(panel().current_instance, &a);
    EXPECT_EQ(std::memcmp(&record(b), &record(a), kPersistedSize), 0);
    EXPECT_EQ(record(b).controller_index, 3);
    // The version came with the loaded image and not from an edit, so the template takes over the
    // whole persisted record and not just the edited fields.
    EXPECT_EQ(record(b).version, 3);
    EXPECT_EQ(record(b).output_flags, OUT_DIGITAL8_1);
    // The packet pointer is not inherited; otherwise two records could refer to the same buffer.
    EXPECT_EQ(record(b).output_packet, nullptr);
}
