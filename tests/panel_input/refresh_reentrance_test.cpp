// A host may call the plug-in back from inside its refresh callback: select
// another element, load and reselect, even reset the panel and rebuild it.
// The rest of the user's gesture then stores nothing anywhere, and nothing
// touches the controls the host destroyed.
#include <functional>

#include "tests/panel_input/real_input_fixture.h"

namespace {

std::function<void(HostInstance*)> g_host_reaction;

// Logs the call, then runs the host's reaction once.
extern "C" void refresh_and_react(uint64_t context, HostInstance* instance) {
    log_refresh(context, instance);
    if (auto reaction = std::move(g_host_reaction)) {
        g_host_reaction = nullptr;
        reaction(instance);
    }
}

constexpr uint32_t kOutputs = OUT_ANALOG10_1 | OUT_ANALOG10_2 | OUT_SERIAL1;

}  // namespace

class RefreshReentranceTest : public TwoElementTest {
protected:
    void SetUp() override {
        TwoElementTest::SetUp();
        create_two(kOutputs);
        for (HostInstance* element : {a_, b_}) vaxo_set_refresh_callback(element, refresh_and_react);
        record(*b_).analog10_value[0] = 5000;  // more than the spin shows
        show(*a_);
        settle();
    }
    void TearDown() override {
        g_host_reaction = nullptr;
        TwoElementTest::TearDown();
    }

    // A shown afresh with its first values.
    void show_a_afresh() {
        InstanceData& r = record(*a_);
        r.output_flags = kOutputs;
        r.analog10_value[0] = 0;
        r.pulse_duration_us = 500000;
        std::strcpy(r.serial_text1, "[CR][LF]");
        show(*a_);
        settle();
        g_refresh_log = {};
    }

    // A click that may make the host rebuild the panel under the pointer.
    void click_on(wxWindow* control) {
        move_to(control);
        sim_.MouseClick();
        settle();
    }

    // Types into A's first 10-bit spin and leaves it with Tab or a click.
    void commit_typed_spin(bool by_click) {
        type_into(panel().analog10_spin[0], "777");
        if (by_click) click_on(panel().analog10_spin[1]);
        else tab_away(panel().analog10_spin[0]);
        settle();
    }

};

TEST_F(RefreshReentranceTest, ASelectionInTheCallbackStoresNothingIntoTheNewElement) {
    for (bool by_click : {false, true}) {
        SCOPED_TRACE(by_click ? "click away" : "Tab");
        record(*b_).analog10_value[0] = 5000;
        show_a_afresh();
        const InstanceData b_before = record(*b_);
        g_host_reaction = [this](HostInstance*) { show(*b_); };
        commit_typed_spin(by_click);
        EXPECT_EQ(record(*a_).analog10_value[0], 777);
        EXPECT_EQ(std::memcmp(&record(*b_), &b_before, kPersistedSize), 0) << "B keeps its 5000";
        EXPECT_EQ(g_refresh_log.calls, 1);
        EXPECT_EQ(panel().current_instance, b_);
        EXPECT_EQ(panel().analog10_spin[0]->GetValue(), 1023) << "B is shown, clamped";
    }
}

TEST_F(RefreshReentranceTest, ALoadAndReselectInTheCallbackIsWhatTheElementKeeps) {
    std::vector<uint8_t> image(472, 0);
    image[1] = 7;
    image[12] = 0x13, image[13] = 0x88;  // analogue 10/1: 5000
    g_host_reaction = [&](HostInstance* instance) {
        vaxo_set_loaded_data(instance, static_cast<uint32_t>(image.size()), image.data());
        show(*instance);
    };
    commit_typed_spin(false);
    EXPECT_EQ(record(*a_).analog10_value[0], 5000);
    EXPECT_EQ(g_refresh_log.calls, 1);
    EXPECT_EQ(panel().analog10_spin[0]->GetValue(), 1023);
}

TEST_F(RefreshReentranceTest, AHostThatRebuildsThePanelInTheCallbackSurvivesEveryWayOfCommitting) {
    struct Gesture {
        const char* name;
        std::function<void()> act;
        std::function<bool(const InstanceData&)> stored;
    } gestures[] = {
        {"spin left with Tab", [this] { commit_typed_spin(false); },
         [](const InstanceData& r) { return r.analog10_value[0] == 777; }},
        {"spin left by a click", [this] { commit_typed_spin(true); },
         [](const InstanceData& r) { return r.analog10_value[0] == 777; }},
        {"pulse length left with Tab", [this] {
             type_into(panel().pulse_duration_ctrl, "3");
             tab_away(panel().pulse_duration_ctrl);
         }, [](const InstanceData& r) { return r.pulse_duration_us == 3000; }},
        {"serial text left by a click", [this] {
             type_into(panel().serial_text_ctrl[0], "xy");
             click_on(panel().analog10_spin[1]);
         }, [](const InstanceData& r) { return std::strcmp(r.serial_text1, "xy") == 0; }},
        {"check box clicked", [this] { mouse_click(panel().analog10_check[1]); },
         [](const InstanceData& r) { return !(r.output_flags & OUT_ANALOG10_2); }},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        show_a_afresh();
        g_host_reaction = [this](HostInstance* instance) {
            EXPECT_EQ(vaxo_reset_gui(), VAXO_RESET_DONE);
            window_->DestroyChildren();
            report({make_controller(0, kOutputs)});
            show(*instance);
        };
        gesture.act();
        settle();
        EXPECT_TRUE(gesture.stored(record(*a_)));
        EXPECT_EQ(g_refresh_log.calls, 1);
        ASSERT_NE(g_panel, nullptr);
        EXPECT_EQ(panel().current_instance, a_);
    }
}
