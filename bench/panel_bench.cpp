// What one edit costs on a full panel (every output, three controllers) in a
// real frame: the availability rules alone, and a bit-button click through
// OnControlEvent, which adds the record change, the template copy and the
// host's refresh callback.
#include <benchmark/benchmark.h>

#include <cstring>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "output/controller_table.h"
#include "panel/event_handler.h"
#include "plugin/instance_data.h"
#include "plugin/output_flags.h"
#include "plugin/vaxo_exports.h"

namespace {

extern "C" void ignore_refresh(uint64_t, HostInstance*) {}

ControllerConfig controller(uint8_t index, uint32_t capabilities, uint32_t occupied_output, uint32_t occupied_bits) {
    ControllerConfig config;
    std::memset(&config, 0, sizeof config);
    config.config_flags = 1;
    config.controller_index = index;
    config.capability_flags = capabilities;
    config.occupied_output[0] = occupied_output;
    config.occupied_bits[0] = occupied_bits;
    return config;
}

// A host window with the full panel, showing an element that has every bit
// group switched on.
class FullPanel {
public:
    FullPanel() {
        const ControllerConfig configs[] = {
            controller(0, OUT_ALL_DEFINED, OUT_DIGITAL8_2, 0x0F),
            controller(1, OUT_ALL_DEFINED & ~OUT_ANALOG10_3, OUT_DIGITAL32, 0xFF00),
            controller(2, OUT_DIGITAL8_1 | OUT_SERIAL1, 0, 0),
        };
        for (const ControllerConfig& config : configs) vaxo_set_config_info(&config);
        frame_ = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 1150));
        window_ = new wxPanel(frame_, wxID_ANY);
        frame_->Show();
        std::memset(&instance_, 0, sizeof instance_);
        instance_.parent_window = window_;
        vaxo_create_instance(&instance_);
        vaxo_set_refresh_callback(&instance_, ignore_refresh);
        record().output_flags = OUT_LASER1_BITS | OUT_LASER2_BITS | OUT_DIGITAL8_1 | OUT_DIGITAL8_2 |
                                OUT_DIGITAL16_1 | OUT_DIGITAL16_2 | OUT_DIGITAL32 | OUT_ANALOG8_1;
        vaxo_select(&instance_, 0, 1);
        for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
    }
    ~FullPanel() {
        vaxo_delete_instance(&instance_);
        vaxo_reset_gui();
        frame_->Destroy();
        wxTheApp->ProcessPendingEvents();
    }

    InstanceData& record() { return *record_of(&instance_); }

private:
    wxFrame* frame_;
    wxPanel* window_;
    HostInstance instance_;
};

void BM_UpdateAvailability(benchmark::State& state) {
    FullPanel panel;
    for (auto _ : state) g_panel->UpdateAvailability();
}
BENCHMARK(BM_UpdateAvailability)->Unit(benchmark::kMicrosecond);

// One click cycles a bit; three clicks bring it back, so every iteration edits.
void BM_BitButtonClick(benchmark::State& state) {
    FullPanel panel;
    wxButton* button = g_panel->digital32_bit_buttons[5];
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    for (auto _ : state) g_panel->OnControlEvent(click);
    benchmark::DoNotOptimize(panel.record().digital32_mask);
}
BENCHMARK(BM_BitButtonClick)->Unit(benchmark::kMicrosecond);

// The same click delivered the way the toolkit does, through the button's bindings.
void BM_BitButtonClickThroughBinding(benchmark::State& state) {
    FullPanel panel;
    wxButton* button = g_panel->digital16_bit_buttons[1][3];
    for (auto _ : state) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
}
BENCHMARK(BM_BitButtonClickThroughBinding)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
