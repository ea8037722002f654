// Panel events through the plug-in loaded with dlopen, in a real frame under
// Xvfb, each against the toolkit changes the event makes: those changes are
// recorded once (which controls change their enabled state, label or tick) and
// the floor replays exactly them. Panels with 1, 7 and 25 sections show how an
// event grows with the panel.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "bench/bench_support.h"
#include "hostside/drive/gui_pump.h"
#include "hostside/drive/toolkit_events.h"
#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include "workbench/window/panel_probe.h"

namespace {

// Registered for both elements of a HostPanel, so a refresh the plug-in asks for ends here and
// adds no host work to an event's time.
extern "C" void ignore_refresh(uint64_t, HostInstance*) {}

// Seven flags, one per bit group. They serve twice: as what the controllers offer on the
// seven-section panel and as the outputs switched on in the element image.
constexpr uint32_t kBitGroupFlags = OUT_LASER1_BITS | OUT_LASER2_BITS | OUT_DIGITAL8_1 | OUT_DIGITAL8_2 |
                                    OUT_DIGITAL16_1 | OUT_DIGITAL16_2 | OUT_DIGITAL32;

enum class PanelSize { one_section, seven_sections, full };

// Three controllers; on the full panel they differ in what they offer and occupy.
void configure_controllers(PanelSize size) {
    std::vector<ControllerConfig> configs;
    switch (size) {
        case PanelSize::one_section:
            // All three controllers are alike here and in the seven-section case, so the two small
            // panels differ from each other only in the number of sections.
            for (uint8_t i = 0; i < 3; ++i) configs.push_back(make_controller(i, OUT_DIGITAL8_1));
            break;
        case PanelSize::seven_sections:
            for (uint8_t i = 0; i < 3; ++i) configs.push_back(make_controller(i, kBitGroupFlags));
            break;
        case PanelSize::full:
            // The third argument pairs an output with a mask of occupied bits: 0x0F covers bits 0
            // to 3, and 0xFF00 on the next controller covers bits 8 to 15. The differences between
            // the three give the controller switch cycle something to change.
            configs.push_back(make_controller(0, OUT_ALL_DEFINED, {{OUT_DIGITAL8_2, 0x0F}}));
            configs.push_back(make_controller(1, OUT_ALL_DEFINED & ~OUT_ANALOG10_3, {{OUT_DIGITAL32, 0xFF00}}));
            configs.push_back(make_controller(2, OUT_DIGITAL8_1 | OUT_SERIAL1));
            break;
    }
    for (const ControllerConfig& config : configs) plugin().set_config_info(&config);
}

// A version 7 image with every bit group and analogue 10 output 1 switched on.
std::vector<uint8_t> element_image() {
    // Bytes not written below stay zero. That includes byte 60, the controller index, so this
    // element starts on the first controller.
    std::vector<uint8_t> image(472, 0);
    // 0x01 and 0xD8 read high byte first make 0x01D8, which is 472, the size of the vector above.
    // If one changes, the other has to follow.
    image[1] = 7, image[2] = 0x01, image[3] = 0xD8;
    const uint32_t flags = kBitGroupFlags | OUT_ANALOG10_1;
    // Stores the flags high byte first: the shift runs 24, 16, 8, 0, so 0x12345678 would become 12
    // 34 56 78.
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(flags >> (24 - 8 * i));
    // Copies the eight characters without the literal's terminator; the zero fill behind them ends
    // the text.
    std::memcpy(&image[68], "[CR][LF]", 8);
    std::memcpy(&image[271], "[CR][LF]", 8);
    return image;
}

// A host window with the panel, showing one element.
class HostPanel {
public:
    // The order matters: the controllers are configured and the window exists before the instance
    // is created in it, and the instance has its data before it is selected. Callers therefore get
    // a panel already showing the element.
    explicit HostPanel(PanelSize size) {
        configure_controllers(size);
        frame_ = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 1150));
        window_ = new wxPanel(frame_, wxID_ANY);
        frame_->Show();
        // Kept on the heap so the record has one fixed address, which is what the plug-in is
        // handed in every later call for this element.
        host_ = std::make_unique<HostInstance>(blank_host_instance(window_));
        plugin().create_instance(host_.get());
        plugin().set_refresh_callback(host_.get(), ignore_refresh);
        const std::vector<uint8_t> image = element_image();
        plugin().set_loaded_data(host_.get(), static_cast<uint32_t>(image.size()), image.data());
        plugin().select(host_.get(), 0, VAXO_SELECTED);
        // Runs the events left over from building and showing the window, so they don't fall into
        // the first recorded or timed step.
        pump_events(50);
    }
    // Takes things down in reverse: the instances go while their window still exists, then the
    // plug-in's GUI state is reset, then the frame goes. The second element is present only if
    // other() was called.
    ~HostPanel() {
        if (other_) plugin().delete_instance(other_.get());
        plugin().delete_instance(host_.get());
        plugin().reset_gui();
        // Destroy() on a top-level window only schedules the deletion. The event pump after it
        // gives the toolkit the chance to carry it out before the next benchmark body builds its
        // own frame.
        frame_->Destroy();
        pump_events(10);
    }

    wxWindow* window() const { return window_; }
    HostInstance* host() const { return host_.get(); }

    // Another element in the same window, with values and texts of its own;
    // made without taking the panel from the one shown.
    HostInstance* other() {
        // Made on the first call and kept, so later calls return the same element and leave the
        // panel alone.
        if (!other_) {
            other_ = std::make_unique<HostInstance>(blank_host_instance(window_));
            plugin().create_instance(other_.get());
            plugin().set_refresh_callback(other_.get(), ignore_refresh);
            std::vector<uint8_t> image = element_image();
            image[8] = 200;                    // laser value 1
            // High byte first this is 0x0123, or 291, within the ten-bit maximum of 1023.
            image[12] = 0x01, image[13] = 0x23;  // analogue 10 output 1
            image[30] = 0x5A;                  // digital 8 output 1
            image[60] = 1;                     // the second controller
            // Twelve characters replace the eight that element_image() put here, so nothing of the
            // old text remains and the zero after them still ends it.
            std::memcpy(&image[68], "Laser on[CR]", 12);
            plugin().set_loaded_data(other_.get(), static_cast<uint32_t>(image.size()), image.data());
            // Selects the first element again, so a cycle that starts by switching to the second
            // one really has something to switch.
            plugin().select(host_.get(), 0, VAXO_SELECTED);
            pump_events(10);
        }
        return other_.get();
    }

    // Returns the first box with exactly this label, or null. A cycle turns null into an empty
    // step list, which makes the benchmark report an error instead of timing nothing.
    wxCheckBox* check_box(const wxString& label) const {
        for (wxCheckBox* box : panel_check_boxes(window_))
            if (box->GetLabel() == label) return box;
        return nullptr;
    }
    // The search result is not passed on separately; callers check the returned view for the
    // buttons or check box they need.
    BitGroupView bit_group(const wxString& label) const {
        BitGroupView group;
        find_bit_group(window_, label, group);
        return group;
    }
    // Looks at direct children of the host window only and takes the first combo box among them.
    wxComboBox* controller_choice() const {
        for (wxWindow* child : window_->GetChildren())
            if (auto* combo = dynamic_cast<wxComboBox*>(child)) return combo;
        return nullptr;
    }

private:
    // Plain pointers because the toolkit owns its windows: the frame is released through Destroy()
    // and takes the panel, its child, with it.
    wxFrame* frame_;
    wxPanel* window_;
    std::unique_ptr<HostInstance> host_;
    std::unique_ptr<HostInstance> other_;
};

// What the toolkit shows of every control below a window. The user's own
// change (a tick, a selection) counts as one of the toolkit's changes.
struct ControlState {
    // Not owned. Recorded changes act on this same control, so they can be replayed only while the
    // HostPanel lives.
    wxWindow* window;
    bool enabled;
    wxString label;  // buttons only
    bool ticked;     // check boxes only
    int selection;   // combo boxes only
    int number;      // spins only
    wxString text;   // text fields only
};

// Walks depth first, adding a control before its children. As long as the tree is unchanged, two
// walks give the same order, and changes_between() relies on that to pair entries by index.
void collect_states(wxWindow* parent, std::vector<ControlState>& states) {
    for (wxWindow* child : parent->GetChildren()) {
        // IsThisEnabled() reads the control's own flag, not the effect of a disabled parent.
        // Disabling a row thus counts as one change rather than one per control in it. Fields that
        // don't apply to a control keep these defaults and so compare equal later.
        ControlState state{child, child->IsThisEnabled(), {}, false, -1, 0, {}};
        if (auto* button = dynamic_cast<wxButton*>(child)) state.label = button->GetLabel();
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) state.ticked = box->GetValue();
        if (auto* combo = dynamic_cast<wxComboBox*>(child)) state.selection = combo->GetSelection();
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(child)) state.number = spin->GetValue();
        if (auto* field = dynamic_cast<wxTextCtrl*>(child)) state.text = field->GetValue();
        states.push_back(state);
        collect_states(child, states);
    }
}

// One toolkit change, replayable.
using Change = std::function<void()>;

// Compares entry i of one walk with entry i of the other, up to the shorter length, so it expects
// that the step neither added, removed nor reordered controls. A control can yield several
// changes: a button both disabled and relabelled gives two.
std::vector<Change> changes_between(const std::vector<ControlState>& before, const std::vector<ControlState>& after) {
    std::vector<Change> changes;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        wxWindow* window = after[i].window;
        if (before[i].ticked != after[i].ticked) {
            const bool ticked = after[i].ticked;
            // The cast holds because ticked can differ only for a check box; the casts below rest
            // on the same rule. Values are captured by copy, since the state lists are gone by the
            // time of the replay. SetValue() here sends no event, so the plug-in's handler stays
            // out of the floor.
            changes.push_back([window, ticked] { static_cast<wxCheckBox*>(window)->SetValue(ticked); });
        }
        if (before[i].selection != after[i].selection) {
            const int selection = after[i].selection;
            changes.push_back([window, selection] { static_cast<wxComboBox*>(window)->SetSelection(selection); });
        }
        if (before[i].enabled != after[i].enabled) {
            const bool enabled = after[i].enabled;
            changes.push_back([window, enabled] { window->Enable(enabled); });
        }
        if (before[i].label != after[i].label) {
            const wxString label = after[i].label;
            changes.push_back([window, label] { window->SetLabel(label); });
        }
        if (before[i].number != after[i].number) {
            const int number = after[i].number;
            changes.push_back([window, number] { static_cast<wxSpinCtrl*>(window)->SetValue(number); });
        }
        if (before[i].text != after[i].text) {
            const wxString text = after[i].text;
            // ChangeValue() sets the text without the event that SetValue() would send for a text
            // field, which keeps the replay free of handler work.
            changes.push_back([window, text] { static_cast<wxTextCtrl*>(window)->ChangeValue(text); });
        }
    }
    return changes;
}

// A user action as the toolkit delivers it: the control's own change (a tick,
// a selection), then the event, processed by the control's handler.
using Step = std::function<void()>;

Step tick_and_notify(wxCheckBox* box) {
    return [box] { click_check_box(box); };
}

Step choose_and_notify(wxComboBox* combo, int entry) {
    return [combo, entry] { choose_entry(combo, entry); };
}

// A cycle of steps that brings the panel back where it started; one
// iteration runs the whole cycle.
using CycleOf = std::function<std::vector<Step>(HostPanel&)>;

// Building the panel and looking up the controls happen before the timed loop. Since the cycle
// ends where it began, every iteration does the same work.
BenchBody events(PanelSize size, CycleOf cycle_of) {
    return [size, cycle_of](benchmark::State& state) {
        HostPanel panel(size);
        const std::vector<Step> cycle = cycle_of(panel);
        if (cycle.empty()) {
            state.SkipWithError("control not found");
            return;
        }
        for (auto _ : state)
            for (const Step& step : cycle) step();
    };
}

// The same cycle's toolkit changes, recorded once and replayed.
BenchBody toolkit_changes(PanelSize size, CycleOf cycle_of) {
    return [size, cycle_of](benchmark::State& state) {
        HostPanel panel(size);
        const std::vector<Step> cycle = cycle_of(panel);
        if (cycle.empty()) {
            state.SkipWithError("control not found");
            return;
        }
        std::vector<Change> changes;
        std::vector<ControlState> before;
        collect_states(panel.window(), before);
        for (const Step& step : cycle) {
            // The state is taken after each step, not just at the end: a full cycle returns to its
            // start, so comparing only the two ends would find no changes at all.
            step();
            std::vector<ControlState> after;
            collect_states(panel.window(), after);
            for (Change& change : changes_between(before, after)) changes.push_back(std::move(change));
            // This step's result is the next step's starting point, so a tick followed by an
            // untick is recorded as two changes.
            before = std::move(after);
        }
        for (auto _ : state)
            for (const Change& change : changes) change();
        // Counts the changes of a whole cycle, not of a single step.
        state.counters["changes"] = static_cast<double>(changes.size());
    };
}

// The event and its floor get the same size and cycle but build separate panels, so neither run
// depends on the state the other left.
void register_events(const std::string& name, double goal, PanelSize size, CycleOf cycle_of) {
    register_figure(name, goal, events(size, cycle_of), toolkit_changes(size, cycle_of));
}

// X -> 0 -> 1 -> X on one bit of digital 8-bit output 1.
std::vector<Step> bit_click_cycle(HostPanel& panel) {
    const BitGroupView group = panel.bit_group("Digital 1 (8 Bit)");
    // Guards the index below, and an empty result tells the caller that the group was not found.
    if (group.buttons.size() != 8) return {};
    wxButton* button = group.buttons[3];
    const Step click = [button] { click_button(button); };
    // A bit has three states, so it takes exactly three clicks to come back to the first.
    return {click, click, click};
}

std::vector<Step> group_toggle_cycle(HostPanel& panel) {
    const BitGroupView group = panel.bit_group("Digital 1 (8 Bit)");
    // Two ticks restore the box, whichever state it started in.
    if (!group.check) return {};
    return {tick_and_notify(group.check), tick_and_notify(group.check)};
}

std::vector<Step> value_toggle_cycle(HostPanel& panel) {
    wxCheckBox* box = panel.check_box("Analogue 1 (10 Bit)");
    if (!box) return {};
    return {tick_and_notify(box), tick_and_notify(box)};
}

std::vector<Step> controller_switch_cycle(HostPanel& panel) {
    wxComboBox* combo = panel.controller_choice();
    if (!combo) return {};
    // Ends on entry 0, which the image selects at the start, so the cycle closes: 0, 1, 2, 0.
    return {choose_and_notify(combo, 1), choose_and_notify(combo, 2), choose_and_notify(combo, 0)};
}

// The host shows another element and then the first again, as a click on
// another row of its list does.
std::vector<Step> element_switch_cycle(HostPanel& panel) {
    HostInstance* const first = panel.host();
    // Creates the second element while the cycle is being put together, so its cost stays out of
    // the timed steps.
    HostInstance* const second = panel.other();
    return {[second] { plugin().select(second, 0, VAXO_SELECTED); }, [first] { plugin().select(first, 0, VAXO_SELECTED); }};
}

// How a window tree was built: each control's kind, parent and label.
struct BuiltControl {
    enum Kind { check_box, spin, button, row_panel, combo, text, line, static_text, other } kind;
    // A parent is recorded before its children, so this index is smaller than the control's own.
    int parent;  // index into the list, -1 for the host window
    wxString label;
};

// Flattens the tree depth first. For example, a row panel at index 0 with two check boxes gives
// them indices 1 and 2 with parent 0, and the next top-level control is index 3 with parent -1.
void record_tree(wxWindow* parent, int parent_index, std::vector<BuiltControl>& tree) {
    for (wxWindow* child : parent->GetChildren()) {
        BuiltControl::Kind kind = BuiltControl::other;
        if (dynamic_cast<wxCheckBox*>(child)) kind = BuiltControl::check_box;
        else if (dynamic_cast<wxSpinCtrl*>(child)) kind = BuiltControl::spin;
        else if (dynamic_cast<wxButton*>(child)) kind = BuiltControl::button;
        else if (dynamic_cast<wxComboBox*>(child)) kind = BuiltControl::combo;
        else if (dynamic_cast<wxTextCtrl*>(child)) kind = BuiltControl::text;
        else if (dynamic_cast<wxStaticLine*>(child)) kind = BuiltControl::line;
        else if (dynamic_cast<wxStaticText*>(child)) kind = BuiltControl::static_text;
        else if (dynamic_cast<wxPanel*>(child)) kind = BuiltControl::row_panel;
        tree.push_back({kind, parent_index, child->GetLabel()});
        // Taken before the recursion, which appends the children and would otherwise shift what
        // "last entry" means.
        const int index = static_cast<int>(tree.size()) - 1;
        record_tree(child, index, tree);
    }
}

// The same controls, created bare: no sizers, tooltips, bindings or values.
void build_bare(wxWindow* host_window, const std::vector<BuiltControl>& tree) {
    // Runs parallel to the tree list: made[i] is the window for entry i. One window is added per
    // entry, even for an unrecognised kind, because a gap would give later children the wrong
    // parent.
    std::vector<wxWindow*> made;
    made.reserve(tree.size());
    for (const BuiltControl& control : tree) {
        // Already created, since parents come first in the list.
        wxWindow* parent = control.parent < 0 ? host_window : made[control.parent];
        wxWindow* window = nullptr;
        switch (control.kind) {
            case BuiltControl::check_box: window = new wxCheckBox(parent, wxID_ANY, control.label); break;
            case BuiltControl::spin: window = new wxSpinCtrl(parent, wxID_ANY); break;
            case BuiltControl::button:
                window = new wxButton(parent, wxID_ANY, control.label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
                break;
            case BuiltControl::combo: {
                auto* combo = new wxComboBox(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                             wxCB_READONLY | wxCB_DROPDOWN);
                for (int k = 1; k <= 9; ++k) combo->Append(wxString::Format("Scanner Controller %d", k));
                window = combo;
                break;
            }
            case BuiltControl::text: window = new wxTextCtrl(parent, wxID_ANY); break;
            case BuiltControl::line: window = new wxStaticLine(parent, wxID_ANY); break;
            case BuiltControl::static_text: window = new wxStaticText(parent, wxID_ANY, control.label); break;
            case BuiltControl::row_panel:
            // A control of a kind not listed is replaced by a plain panel, which can still hold
            // children.
            case BuiltControl::other: window = new wxPanel(parent, wxID_ANY); break;
        }
        made.push_back(window);
    }
}

void panel_build(benchmark::State& state) {
    HostPanel panel(PanelSize::full);
    wxWindow* window = panel.window();
    window->DestroyChildren();
    HostInstance host = blank_host_instance(window);
    for (auto _ : state) {
        plugin().create_instance(&host);
        plugin().delete_instance(&host);
        // Clearing the window is inside the timed loop here and in bare_build(), so both sides pay
        // for destroying their controls.
        window->DestroyChildren();
    }
}

void bare_build(benchmark::State& state) {
    HostPanel panel(PanelSize::full);
    std::vector<BuiltControl> tree;
    // Must come before the children are destroyed, as it reads kinds and labels from the live
    // panel.
    record_tree(panel.window(), -1, tree);
    wxWindow* window = panel.window();
    window->DestroyChildren();
    for (auto _ : state) {
        build_bare(window, tree);
        window->DestroyChildren();
    }
    state.counters["controls"] = static_cast<double>(tree.size());
}

}  // namespace

int main(int argc, char** argv) {
    // The benchmark bodies create windows, so the toolkit has to be up before they run and is
    // stopped only after run_benchmarks() returns.
    if (!start_toolkit(argv)) return 2;
    register_events("bit click, full panel (25 sections)", 1.5, PanelSize::full, bit_click_cycle);
    register_events("bit click, 7 sections", 0, PanelSize::seven_sections, bit_click_cycle);
    register_events("bit click, 1 section", 0, PanelSize::one_section, bit_click_cycle);
    register_events("8-bit group toggle, full panel", 1.5, PanelSize::full, group_toggle_cycle);
    register_events("8-bit group toggle, 7 sections", 0, PanelSize::seven_sections, group_toggle_cycle);
    register_events("8-bit group toggle, 1 section", 0, PanelSize::one_section, group_toggle_cycle);
    register_events("value check box toggle, full panel", 1.5, PanelSize::full, value_toggle_cycle);
    // Registered for the full panel alone: on the smaller ones the three controllers offer the
    // same outputs.
    register_events("controller switch, full panel", 1.5, PanelSize::full, controller_switch_cycle);
    register_events("element switch, full panel", 1.5, PanelSize::full, element_switch_cycle);
    // Has no cycle to replay, so it bypasses register_events() and sets the plug-in's build
    // directly against the bare one.
    register_figure("full panel build", 1.5, panel_build, bare_build);
    const int result = run_benchmarks(argc, argv);
    stop_toolkit();
    return result;
}
