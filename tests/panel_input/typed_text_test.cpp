// What the user typed into a value control and has not yet committed (no
// Enter, no Tab, no click elsewhere) belongs to the element it was typed for:
// whatever the host does next with the panel, it is stored there, once.
#include <functional>

#include "tests/panel_input/real_input_fixture.h"

namespace {

// Both elements have these outputs on. The tests type into a control for A without committing, let
// the host act on the panel, and then check where the text went. The control table and the list of
// host actions are crossed, so each kind of control meets each action. A selection or a reset must
// first store pending text into A with a single refresh call. With A deleted, or with no element
// selected while typing, there is no owner and the text is dropped.
constexpr uint32_t kOutputs = OUT_ANALOG10_1 | OUT_SERIAL1;

struct TypedControl {
    const char* name;
    // A function rather than a pointer, because rebuilding the panel destroys the controls; each
    // use looks up the current one.
    wxWindow* (*control)(EventHandler&);
    const char* typed;
    // Tells whether the record holds the typed text in its stored form; a pulse length typed as
    // "2.5" ms must be found as 2500 us.
    bool (*stored)(const InstanceData&);
};

const TypedControl kControls[] = {
    {"value spin", [](EventHandler& h) -> wxWindow* { return h.analog10_spin[0]; }, "777",
     [](const InstanceData& r) { return r.analog10_value[0] == 777; }},
    {"pulse length", [](EventHandler& h) -> wxWindow* { return h.pulse_duration_ctrl; }, "2.5",
     [](const InstanceData& r) { return r.pulse_duration_us == 2500; }},
    {"serial text", [](EventHandler& h) -> wxWindow* { return h.serial_text_ctrl[0]; }, "typed",
     [](const InstanceData& r) { return std::strcmp(r.serial_text1, "typed") == 0; }},
};

}  // namespace

class TypedTextTest : public TwoElementTest {
protected:
    // B has other values than A everywhere.
    void SetUp() override {
        TwoElementTest::SetUp();
        // Needs the host window, which the base SetUp creates, so the order of these two calls
        // matters.
        create_two(kOutputs);
        record(*b_).analog10_value[0] = 5;
        record(*b_).pulse_duration_us = 9000;
        std::strcpy(record(*b_).serial_text1, "B's");
    }

    // Leaves the focus in the control with the text typed but uncommitted, which is the state the
    // host actions start from. A failing ASSERT here ends only this helper, not the test that
    // called it.
    void type_for_a(const TypedControl& typed) {
        show(*a_);
        settle();
        g_refresh_log = {};
        wxWindow* control = typed.control(panel());
        // The two kinds of control select their old text through different calls, so the cast
        // picks the matching `type_into`. The pulse length and the serial text both go the text
        // control way.
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) type_into(spin, typed.typed);
        else type_into(static_cast<wxTextCtrl*>(control), typed.typed);
        ASSERT_EQ(g_refresh_log.calls, 0) << "typing alone stores nothing";
    }

    // To be called after vaxo_reset_gui. The old controls must be gone and the controllers
    // reported before the selection, since the panel is built only into an empty window.
    void rebuild(HostInstance& shown) {
        window_->DestroyChildren();
        report({make_controller(0, kOutputs)});
        show(shown);
    }

};

TEST_F(TypedTextTest, IsStoredIntoItsOwnElementBeforeThePanelShowsAnotherOrGoes) {
    // A loadable image with all outputs off, so a record that took it has output_flags 0.
    const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> bytes(472, 0);
        bytes[1] = 7;
        bytes[60] = 0;  // controller 0
        return bytes;
    }();
    struct HostAction {
        const char* name;
        std::function<void()> act;
    };
    const HostAction actions[] = {
        {"select another element", [this] { show(*b_); }},
        {"select the same element again", [this] { show(*a_); }},
        {"bind another element without showing it", [this] { vaxo_select(b_, 0, 0); }},
        {"select none", [] { vaxo_select(nullptr, 0, VAXO_SELECTED); }},
        {"create a new element and select it", [this] { show(create()); }},
        {"reset and rebuild the panel", [this] {
             EXPECT_EQ(vaxo_reset_gui(), VAXO_RESET_DONE);
             rebuild(*a_);
         }},
    };
    for (const TypedControl& typed : kControls) {
        for (const HostAction& action : actions) {
            SCOPED_TRACE(std::string(typed.name) + ", then " + action.name);
            // Taken anew for each case; it shows that the text did not land in B, and it later
            // serves to reset A.
            const InstanceData b_before = record(*b_);
            type_for_a(typed);
            action.act();
            settle();
            EXPECT_TRUE(typed.stored(record(*a_)));
            EXPECT_EQ(g_refresh_log.calls, 1) << "one store";
            // The callback must name A even when the panel is already on its way to another
            // element.
            EXPECT_EQ(g_refresh_log.instance, a_);
            EXPECT_EQ(std::memcmp(&record(*b_), &b_before, kPersistedSize), 0) << "B is untouched";
            // A gets B's 5, 9000 and "B's" back, so the next typed value is again a real change.
            // Without this, 777 would already be in the record when the next action runs.
            copy_persisted(record(*a_), b_before);  // A starts over, shown anew by the next case
        }
    }
    // A load into the shown element, then its selection: the typed value is
    // stored on top of what was loaded, as a later edit of it.
    type_for_a(kControls[0]);
    // The load replaces A's record while the typed 777 is still waiting in the spin. The selection
    // that follows stores it first and then shows the result.
    ASSERT_EQ(vaxo_set_loaded_data(a_, static_cast<uint32_t>(image.size()), image.data()), VAXO_OK);
    show(*a_);
    EXPECT_EQ(record(*a_).analog10_value[0], 777);
    EXPECT_EQ(record(*a_).output_flags, 0u) << "the rest is the loaded image";
    EXPECT_EQ(g_refresh_log.calls, 1);
}

TEST_F(TypedTextTest, TheControlShowsTheNewElementAndTypingAfterwardsGoesThere) {
    type_for_a(kControls[0]);
    show(*b_);
    settle();
    EXPECT_EQ(panel().analog10_spin[0]->GetValue(), 5);
    // Selecting B has already stored A's 777 with one call, so the log is cleared to count only
    // the edit of B.
    g_refresh_log = {};
    type_into(panel().analog10_spin[0], "6");
    tab_away(panel().analog10_spin[0]);
    EXPECT_EQ(record(*b_).analog10_value[0], 6);
    EXPECT_EQ(record(*a_).analog10_value[0], 777);
    EXPECT_EQ(g_refresh_log.calls, 1);
    EXPECT_EQ(g_refresh_log.instance, b_);
}

TEST_F(TypedTextTest, TextTypedForADeletedElementIsStoredNowhere) {
    type_for_a(kControls[0]);
    // Deleting comes before the selection of B, so when the panel changes elements the pending 777
    // has no record left to go to.
    vaxo_delete_instance(a_);
    a_->plugin_data = nullptr;  // freed; the fixture must not free it again
    const InstanceData b_before = record(*b_);
    show(*b_);
    settle();
    EXPECT_EQ(g_refresh_log.calls, 0);
    EXPECT_EQ(std::memcmp(&record(*b_), &b_before, kPersistedSize), 0);
}

TEST_F(TypedTextTest, TextTypedWhileNoElementIsSelectedIsReplacedByTheNextShowing) {
    // Reads the text as displayed, because a spin's numeric value need not match characters that
    // are still uncommitted.
    const auto text_of = [](wxWindow* control) {
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) return spin->GetTextValue().utf8_string();
        return static_cast<wxTextCtrl*>(control)->GetValue().utf8_string();
    };
    for (const TypedControl& typed : kControls) {
        // Enter tries to commit while no element is bound; without it the text is still pending
        // when A is shown. Both must end the same way.
        for (const bool enter : {true, false}) {
            SCOPED_TRACE(std::string(typed.name) + (enter ? ", Enter pressed" : ", left typed"));
            show(*a_);
            settle();
            wxWindow* control = typed.control(panel());
            // Taken while A is still shown, as the text that the next showing has to bring back.
            const std::string shown = text_of(control);
            const InstanceData a_before = record(*a_);
            vaxo_select(nullptr, 0, VAXO_SELECTED);
            // The count now covers the typing, the Enter, the new showing and the final Tab, and
            // none of them may store.
            g_refresh_log = {};
            if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) type_into(spin, typed.typed);
            else type_into(static_cast<wxTextCtrl*>(control), typed.typed);
            if (enter) press_enter_key();

            // No rebuild happens in between, so `control` still points to the live control after
            // this selection.
            show(*a_);
            settle();
            EXPECT_EQ(text_of(control), shown) << "the control shows the element again";
            tab_away(control);  // leaves what the element holds: no edit
            EXPECT_EQ(g_refresh_log.calls, 0);
            EXPECT_EQ(std::memcmp(&record(*a_), &a_before, kPersistedSize), 0);
        }
    }
}
