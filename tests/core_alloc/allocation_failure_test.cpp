// Running out of memory inside the exports. Each sweep makes one export call
// once to warm the toolkit's caches, once to count the allocations that the
// plug-in and the host's libraries request, and then once per such allocation
// with exactly that one failing. After each call the host must find the
// export's failure value (or its success, where the failure was absorbed) and
// its element as it was, and the panel must work on the next selection.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <memory>

#include "hostside/drive/toolkit_events.h"
#include "tests/core/plugin_fixture.h"
#include "tests/core_alloc/failing_allocator.h"
#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>

namespace fa = failing_allocator;

namespace {

// One value output, one bit group, one serial interface and the pulse row: every
// kind of section the panel builds, with few controls.
constexpr uint32_t kOffered = OUT_LASER1_VALUE | OUT_LASER1_BITS | OUT_DIGITAL8_1 | OUT_ANALOG10_1 | OUT_SERIAL1;

// An element using all of them, with texts that the packet expands; the first
// has a byte above 0x7F, which takes the packet's locale conversion.
Bytes element_image() {
    Bytes image = blank_image(7);
    put_be32(image, 4, kOffered);
    image[8] = 0x81;    // laser_value[0]
    put_be16(image, 12, 1000);  // analog10_value[0]
    image[30] = 0x0F;   // digital8 value, mask
    image[32] = 0x3C;
    put_be32(image, 44, 1);  // pulse on, 2.5 ms
    put_be32(image, 48, 2500);
    put_text(image, 68, "A[CR]B[LF] caf\xE9, a text long enough to leave the small-string buffer");
    image[269] = 0x81;  // laser_bits_mask[0]
    put_text(image, 271, "[CR][LF]");
    return image;
}

void report_controller() {
    const ControllerConfig config = make_controller(0, kOffered);
    plugin().set_config_info(&config);
}

// One export call under test.
struct Attempt {
    std::function<void()> arrange;           // the state before the call
    std::function<void()> call;              // the export call itself, with a failure armed
    std::function<void(bool failed)> check;  // what the host finds afterwards
    std::function<void()> clean_up;          // back to no element and no panel
};

// Returns the number of allocation points swept.
size_t sweep(const Attempt& attempt) {
    attempt.arrange();
    attempt.call();
    attempt.check(false);
    attempt.clean_up();

    attempt.arrange();
    fa::start_counting();
    attempt.call();
    const size_t points = fa::stop();
    testing::Test::RecordProperty("allocation_points", std::to_string(points));
    attempt.check(false);
    attempt.clean_up();

    for (size_t n = 1; n <= points; ++n) {
        attempt.arrange();
        fa::fail_nth(n);
        attempt.call();
        fa::stop();
        {
            SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << points << " failed");
            attempt.check(fa::failed());
        }
        attempt.clean_up();
        if (testing::Test::HasFailure()) break;  // one point's report is enough
    }
    return points;
}

Bytes save_of(HostInstance& host) {
    uint32_t length = 0;
    const uint8_t* image = plugin().get_save_data(&host, &length);
    return image ? Bytes(image, image + length) : Bytes();
}

// The panel's last box: serial interface 1, whose click changes its flag alone.
wxCheckBox* last_check_box(wxWindow* window) {
    wxCheckBox* last = nullptr;
    for (wxWindow* child : window->GetChildren())
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) last = box;
    return last;
}

// The panel in `window` shows and edits the element: a click on its last box
// changes the saved flags, a second click restores them (and with them the
// template for new elements).
void expect_panel_edits(wxWindow* window, HostInstance& host) {
    plugin().select(&host, 0, VAXO_SELECTED);
    wxCheckBox* box = last_check_box(window);
    ASSERT_NE(box, nullptr) << "no panel in the window";
    const Bytes before = save_of(host);
    click_check_box(box);
    EXPECT_NE(get_be32(save_of(host).data() + 4), get_be32(before.data() + 4)) << "the panel does not edit";
    click_check_box(box);
    EXPECT_EQ(save_of(host), before);
}

class AllocationFailure : public HostFrameTest {
protected:
    void SetUp() override {
        plugin();  // loaded before anything is counted
        // The plug-in's own requests and those of the host's libraries it calls.
        fa::count_only_from({"libvaxo_custom_output", "libqelt"});
        HostFrameTest::SetUp();
    }

    // A fresh element without a window, holding element_image().
    void new_element(wxWindow* window = nullptr) {
        host_ = make_host_instance(window);
        ASSERT_EQ(plugin().create_instance(&host_), VAXO_OK);
        const Bytes image = element_image();
        ASSERT_EQ(plugin().set_loaded_data(&host_, 472, image.data()), VAXO_OK);
        saved_before_ = save_of(host_);
    }
    void delete_everything() {
        plugin().release_bin_data(&host_);
        plugin().delete_instance(&host_);
        plugin().reset_gui();
        if (window_) window_->Destroy();
        window_ = nullptr;
    }
    wxPanel* new_window() { return window_ = new wxPanel(frame_); }

    wxPanel* window_ = nullptr;
    HostInstance host_{};
    Bytes saved_before_;
};

TEST_F(AllocationFailure, ARecordThatCannotBeAllocatedReports11AndLeavesNoRecord) {
    HostInstance host = make_host_instance();
    host.plugin_data = &host;  // whatever the host left there must not survive
    fa::fail_nth(1);
    EXPECT_EQ(plugin().create_instance(&host), VAXO_OUT_OF_MEMORY);
    fa::stop();
    EXPECT_TRUE(fa::failed());
    EXPECT_EQ(host.plugin_data, nullptr);

    HostElement next;  // a later element is created as usual
    EXPECT_EQ(next.create_result(), 1);
    EXPECT_EQ(next.record().pulse_duration_us, 500000u);
}

TEST_F(AllocationFailure, APanelControllerThatCannotBeAllocatedReports11AndKeepsTheRecord) {
    HostInstance host = make_host_instance();
    fa::fail_nth(2);  // the record first, then the controller
    EXPECT_EQ(plugin().create_instance(&host), VAXO_OUT_OF_MEMORY);
    fa::stop();
    ASSERT_NE(host.plugin_data, nullptr);
    const auto& record = *static_cast<const InstanceData*>(host.plugin_data);
    EXPECT_EQ(record.pulse_duration_us, 500000u);  // initialised before the controller was tried
    EXPECT_STREQ(record.serial_text1, "[CR][LF]");

    HostElement next;  // the controller is created with the next element
    EXPECT_EQ(next.create_result(), 1);
    EXPECT_EQ(plugin().delete_instance(&host), VAXO_OK);
}

void note_refresh(uint64_t, HostInstance*) { ADD_FAILURE() << "no record, no edit, no call"; }

TEST_F(AllocationFailure, AnElementWhoseCreationFailedIsAnsweredWithFailureValues) {
    const PluginExports& p = plugin();
    HostInstance host = make_host_instance(new_window());
    fa::fail_nth(1);
    ASSERT_EQ(p.create_instance(&host), VAXO_OUT_OF_MEMORY);
    fa::stop();
    ASSERT_EQ(host.plugin_data, nullptr);

    p.set_refresh_callback(&host, note_refresh);
    uint32_t length = 99;
    EXPECT_EQ(p.get_save_data(&host, &length), nullptr);
    EXPECT_EQ(length, 0u);
    const Bytes image = element_image();
    EXPECT_EQ(p.set_loaded_data(&host, 472, image.data()), VAXO_OUT_OF_MEMORY);
    uint32_t flags = 0xCAFEF00D, controller = 0xCAFEF00D;
    int32_t code = 12345;
    OutputPacket* const untouched = reinterpret_cast<OutputPacket*>(uintptr_t{0x1234});
    OutputPacket* packet = untouched;
    EXPECT_EQ(p.get_bin_value(&host, &flags, &packet, &controller, &code), VAXO_OUT_OF_MEMORY);
    EXPECT_EQ(qelt_test_live_blocks(), 0);
    p.release_bin_data(&host);
    EXPECT_FALSE(p.continuous_stream(&host, &controller, &code));
    EXPECT_EQ(flags, 0xCAFEF00D);
    EXPECT_EQ(packet, untouched);
    EXPECT_EQ(controller, 0xCAFEF00D);
    EXPECT_EQ(code, 12345);
    p.select(&host, 0, VAXO_SELECTED);
    p.select(&host, VAXO_SELECT_CONTROLLER_LOCKED, 0);
    EXPECT_EQ(p.delete_instance(&host), VAXO_OK);
    EXPECT_EQ(host.plugin_data, nullptr);
}

TEST_F(AllocationFailure, UiParametersLeaveOutWhatCannotBeMade) {
    std::unique_ptr<UiParameters> parameters;
    int32_t result = 0;
    const size_t points = sweep({
        [&] { parameters = std::make_unique<UiParameters>(); },
        [&] { result = plugin().get_ui_parameters(parameters.get()); },
        [&](bool failed) {
            EXPECT_EQ(result, 1);
            const UiParameters& p = *parameters;
            EXPECT_TRUE(p.name == "Custom Output" || p.name.empty()) << p.name;
            EXPECT_TRUE(p.description == "Set output data at the scanner controller" || p.description.empty());
            for (const wxBitmap* icon : {p.large_icon, p.small_icon})
                if (icon) {
                    EXPECT_TRUE(icon->IsOk());
                }
            const bool complete = !p.name.empty() && !p.description.empty() && p.large_icon && p.small_icon;
            if (!failed) {
                EXPECT_TRUE(complete);
            }
            EXPECT_EQ(p.element_flags, VAXO_ELEMENT_FLAGS);
            EXPECT_EQ(p.element_group, VAXO_ELEMENT_GROUP);
        },
        [&] {
            delete parameters->large_icon;
            delete parameters->small_icon;
            parameters.reset();
        },
    });
    EXPECT_GE(points, 4u);
}

TEST_F(AllocationFailure, CreationWithoutAWindowReports11) {
    int32_t result = 0;
    const size_t points = sweep({
        [&] { host_ = make_host_instance(); },
        [&] { result = plugin().create_instance(&host_); },
        [&](bool failed) {
            EXPECT_EQ(result, failed ? 11 : 1);
            if (host_.plugin_data) {
                EXPECT_EQ(save_of(host_).size(), 472u);
            }
        },
        [&] { delete_everything(); },
    });
    EXPECT_GE(points, 2u);  // the record and the panel controller at least
}

TEST_F(AllocationFailure, CreationIntoAnEmptyWindowBuildsAllOrNothing) {
    int32_t result = 0;
    const size_t points = sweep({
        [&] {
            report_controller();
            host_ = make_host_instance(new_window());
        },
        [&] { result = plugin().create_instance(&host_); },
        [&](bool failed) {
            EXPECT_EQ(result, failed ? 11 : 1);
            if (failed) {
                EXPECT_TRUE(window_->GetChildren().empty()) << "a half-built panel stayed";
                if (!host_.plugin_data) return;
            }
            expect_panel_edits(window_, host_);
        },
        [&] { delete_everything(); },
    });
    EXPECT_GT(points, 100u);
}

TEST_F(AllocationFailure, SelectionBuildingAPanelAfterAResetBuildsAllOrNothing) {
    const size_t points = sweep({
        [&] {
            new_element();
            plugin().reset_gui();
            report_controller();
            host_.parent_window = new_window();
        },
        [&] { plugin().select(&host_, 0, VAXO_SELECTED); },
        [&](bool) {
            EXPECT_EQ(save_of(host_), saved_before_);
            expect_panel_edits(window_, host_);  // selecting again builds what is missing
        },
        [&] { delete_everything(); },
    });
    EXPECT_GT(points, 100u);
}

TEST_F(AllocationFailure, SelectionShowingAnElementLeavesItAsItWas) {
    const size_t points = sweep({
        [&] {
            report_controller();
            new_element(new_window());
        },
        [&] { plugin().select(&host_, 0, VAXO_SELECTED); },
        [&](bool) {
            EXPECT_EQ(save_of(host_), saved_before_);
            expect_panel_edits(window_, host_);  // the panel is not left deaf
        },
        [&] { delete_everything(); },
    });
    EXPECT_GT(points, 0u);
}

TEST_F(AllocationFailure, APacketWhoseBlockCannotBeHadLeavesTheOutputsUntouched) {
    constexpr uint32_t kUntouched = 0xCAFEF00D;
    OutputPacket* const untouched_packet = reinterpret_cast<OutputPacket*>(uintptr_t{0x1234});
    int32_t result = 0;
    uint32_t flags = 0, controller = 0;
    int32_t code = 0;
    OutputPacket* packet = nullptr;
    const size_t points = sweep({
        [&] {
            new_element();
            flags = controller = kUntouched;
            code = 12345;
            packet = untouched_packet;
        },
        [&] { result = plugin().get_bin_value(&host_, &flags, &packet, &controller, &code); },
        [&](bool failed) {
            EXPECT_EQ(controller, 0u);
            EXPECT_EQ(code, VAXO_STREAM_CODE);
            EXPECT_EQ(save_of(host_), saved_before_);
            if (!failed) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(qelt_test_live_blocks(), 1);
                return;
            }
            EXPECT_EQ(result, 11);
            EXPECT_EQ(flags, kUntouched);
            EXPECT_EQ(packet, untouched_packet);
            EXPECT_EQ(qelt_test_live_blocks(), 0) << "the block was not given back";
            EXPECT_EQ(plugin().get_bin_value(&host_, &flags, &packet, &controller, &code), VAXO_OK) << "no retry";
        },
        [&] { delete_everything(); },
    });
    EXPECT_GE(points, 1u);  // the block; filling it takes no memory
}

// The exports that today allocate nothing are swept too, so that one which
// starts to allocate is covered from then on.
TEST_F(AllocationFailure, TheOtherExportsAnswerAsDocumented) {
    const Bytes image = element_image();
    uint32_t controller = 0;
    int32_t code = 0;
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::function<bool()> call;  // whether the answer is the documented one
    };
    const Row rows[] = {
        {"set_config_info", [] {}, [] { report_controller(); return true; }},
        {"delete_instance", [&] { new_element(); },
         [&] { const bool ok = plugin().delete_instance(&host_) == VAXO_OK; host_.plugin_data = nullptr; return ok; }},
        {"reset_gui", [&] { report_controller(); new_element(new_window()); },
         [] { return plugin().reset_gui() == VAXO_RESET_DONE; }},
        {"get_save_data", [&] { new_element(); },
         [&] { uint32_t length = 0; return plugin().get_save_data(&host_, &length) && length == 472; }},
        {"set_loaded_data", [&] { new_element(); },
         [&] { return plugin().set_loaded_data(&host_, 472, image.data()) == VAXO_OK; }},
        {"set_refresh_callback", [&] { new_element(); },
         [&] { plugin().set_refresh_callback(&host_, nullptr); return true; }},
        {"release_bin_data", [&] {
             new_element();
             uint32_t flags = 0;
             OutputPacket* packet = nullptr;
             ASSERT_EQ(plugin().get_bin_value(&host_, &flags, &packet, &controller, &code), VAXO_OK);
         },
         [&] { plugin().release_bin_data(&host_); return qelt_test_live_blocks() == 0; }},
        {"continuous_stream", [&] { new_element(); },
         [&] { return plugin().continuous_stream(&host_, &controller, &code) && code == VAXO_STREAM_CODE; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool answered = false;
        sweep({row.arrange, [&] { answered = row.call(); }, [&](bool) { EXPECT_TRUE(answered); },
               [&] { delete_everything(); }});
    }
}

}  // namespace
