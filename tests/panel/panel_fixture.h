// A host in miniature for the panel suites: a shown frame holding the empty
// window the host hands over, controllers reported through vaxo_set_config_info,
// one element created and selected through the exports, a translator that marks
// every text it translates, and a refresh callback that counts its calls.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "hostside/drive/toolkit_events.h"
#include "plugin/output/controller_table.h"
#include "plugin/panel/event_handler.h"
#include "plugin/record/instance_data.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include <vaxo/qeltwx.h>
#include "tests/support/host_fixtures.h"

// Wraps every text, so a text that missed translation, or a number suffix that
// went through it, shows in the label.
class MarkingTranslator : public qeltTranslator {
public:
    wxString translate(const wxString& text) const override { return "<<" + text + ">>"; }
};

struct RefreshLog {
    int calls = 0;
    uint64_t context = 0;
    HostInstance* instance = nullptr;
};

inline RefreshLog g_refresh_log;

extern "C" inline void log_refresh(uint64_t context, HostInstance* instance) {
    ++g_refresh_log.calls;
    g_refresh_log.context = context;
    g_refresh_log.instance = instance;
}

// A controller offering every output and occupying nothing.
inline ControllerConfig full_controller(uint8_t index) { return make_controller(index, OUT_ALL_DEFINED); }

class PanelTest : public testing::Test {
protected:
    static constexpr uint64_t kContext = 0xC0FFEE0012345678ull;

    void SetUp() override {
        g_refresh_log = {};
        frame_ = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(1000, 1150));
        window_ = new wxPanel(frame_, wxID_ANY);
        frame_->Show();
    }

    void TearDown() override {
        for (HostInstance* instance : elements_) vaxo_delete_instance(instance);
        for (HostInstance* instance : elements_) delete instance;
        vaxo_reset_gui();
        frame_->Destroy();
        wxTheApp->ProcessPendingEvents();
        // The next test in this process starts from a freshly loaded library.
        std::memset(g_controller_configs, 0, sizeof g_controller_configs);
        set_builtin_defaults(g_element_template);
    }

    void report(std::initializer_list<ControllerConfig> controllers) {
        for (const ControllerConfig& config : controllers) vaxo_set_config_info(&config);
    }

    // A new element in the host window (which builds the panel when the window is
    // still empty), with its refresh callback registered.
    HostInstance& create() { return create(&translator_); }
    HostInstance& create(qeltTranslator* translator) {
        auto* instance = new HostInstance(make_host_instance(window_, kContext));
        instance->translator = translator;
        elements_.push_back(instance);
        EXPECT_EQ(vaxo_create_instance(instance), VAXO_OK);
        vaxo_set_refresh_callback(instance, log_refresh);
        return *instance;
    }

    // Reports the controllers, creates one element and shows it.
    HostInstance& build(std::initializer_list<ControllerConfig> controllers) {
        report(controllers);
        HostInstance& instance = create();
        vaxo_select(&instance, 0, VAXO_SELECTED);
        return instance;
    }

    void show(HostInstance& instance, uint32_t select_flags = 0) { vaxo_select(&instance, select_flags, VAXO_SELECTED); }

    static InstanceData& record(HostInstance& instance) { return *record_of(&instance); }
    EventHandler& panel() { return *g_panel; }
    wxGridBagSizer* grid() { return static_cast<wxGridBagSizer*>(window_->GetSizer()); }

    static bool template_matches(const InstanceData& record) {
        return std::memcmp(&g_element_template, &record, kPersistedSize) == 0;
    }

    wxFrame* frame_ = nullptr;
    wxPanel* window_ = nullptr;
    MarkingTranslator translator_;
    std::vector<HostInstance*> elements_;
};
