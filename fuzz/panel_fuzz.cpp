// The input as panel events on the real panel, built once into a host window
// under Xvfb and rebuilt only when the input asks for a reset: check boxes
// clicked, spin values set or typed and sent by Enter, a spin step or a focus
// loss, texts and pulse durations entered, bit buttons clicked, controllers
// switched, events that change no control, and the host's calls in between
// (elements created, loaded, selected, deselected, deleted; controllers
// reported again; the host window disabled and enabled; reset and rebuild).
// Only enabled controls are clicked, as a user can reach no other.
//
// Invariants, checked after every step (each failure names its invariant):
//   I1 laser modes exclusive: an edit never leaves both modes of a laser port
//      set when at most one was before, and a click on a port's box leaves at
//      most one set, whatever was loaded;
//   I2 mask bits change only as the edit says: a handled event sets no mask
//      bit of a built bit group where the chosen controller does not offer the
//      group, the group is off, or the controller occupies the bit; a group the
//      event switched off has no mask left; after a controller switch no mask
//      bit stands that the new controller cannot drive;
//   I3 nothing changed by an event that changed no control: such an event (or
//      a showing) changes no record; host calls change no record but the one
//      they name (a load);
//   I4 the template equals the last edited element: after a handled event it
//      holds the edited record; no other step changes it;
//   I5 one refresh callback per handled event, with the element's context and
//      host record; none for an ignored event or a host call. An event of a
//      value control whose value is still the one shown or last stored is
//      ignored, and then changes neither a record nor the template.
// Availability is computed here from the descriptions the harness reported,
// with its own table of the panel's outputs, not with the plug-in's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stopwatch.h>

#include "fuzz/support/fuzz_gui.h"
#include "fuzz/support/fuzz_input.h"
#include "hostside/drive/gui_pump.h"
#include "hostside/drive/toolkit_events.h"
#include "hostside/drive/weighted_draw.h"
#include "plugin/output/controller_table.h"
#include "plugin/panel/event_handler.h"
#include "plugin/panel/panel_outputs.h"
#include "plugin/record/instance_data.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include <vaxo/qeltwx.h>

namespace {

// FUZZ_TRACE=1 in the environment prints every step, to read a finding.
const bool g_trace = std::getenv("FUZZ_TRACE") != nullptr;
#define TRACE(...) do { if (g_trace) std::fprintf(stderr, __VA_ARGS__); } while (0)

// Faults already reported and not fixed yet, named in FUZZ_KNOWN_FAULTS (blank
// separated; ./x fuzz passes fuzz/known_faults): the harness then avoids the
// step that shows them, so that fuzzing goes on past them.
bool known_fault(const char* name) {
    const char* known = std::getenv("FUZZ_KNOWN_FAULTS");
    if (!known) return false;
    const std::string list = std::string(" ") + known + " ";
    return list.find(std::string(" ") + name + " ") != std::string::npos;
}

[[noreturn]] void broken(const char* invariant, const char* detail) {
    std::fprintf(stderr, "invariant %s broken: %s\n", invariant, detail);
    fuzz_failure(__FILE__, __LINE__, invariant);
}
#define EXPECT_INVARIANT(name, cond) \
    do { if (!(cond)) broken(name, #cond); } while (0)

// ---- The panel's outputs ------------------------------------------------------


// The panel's own tables name each output's controls, flags and record fields;
// the harness checks the behaviour against them, with each output's width from
// the controller table. (The host side's catalogue is held against these by
// the output catalogue agreement test.)
struct ValueRow {
    CheckSlot box;
    SpinSlot spin;
    uint32_t flag, other_mode, width_mask;
    RecordField value;
};
struct GroupRow {
    CheckSlot box;
    ButtonsSlot buttons;
    uint32_t flag, other_mode;
    int bits;
    bool follows_controller;
    RecordField value, mask;
};

std::vector<ValueRow> value_rows() {
    std::vector<ValueRow> rows;
    for (const ValueOutput& o : kValueOutputs)
        rows.push_back({o.check, o.spin, o.flag, o.other_mode_flag, output_width_mask(o.flag), o.value});
    return rows;
}

std::vector<GroupRow> group_rows() {
    std::vector<GroupRow> rows;
    for (const BitGroup& g : kBitGroups)
        rows.push_back({g.check, g.buttons, g.flag, g.other_mode_flag, g.width, g.follows_controller,
                        g.value, g.mask});
    return rows;
}

const std::vector<ValueRow> kValues = value_rows();
const std::vector<GroupRow> kGroups = group_rows();
constexpr uint32_t kSerialFlags[2] = {OUT_SERIAL1, OUT_SERIAL2};
constexpr size_t kSerialOffsets[2] = {offsetof(InstanceData, serial_text1), offsetof(InstanceData, serial_text2)};

// ---- Controllers as the harness reported them --------------------------------

ControllerConfig g_reported[kControllerCount];

const ControllerConfig* reported(unsigned index) { return index < kControllerCount ? &g_reported[index] : nullptr; }

bool occupies(const ControllerConfig* c, uint32_t flag, uint32_t bits) {
    if (!c) return false;
    for (int i = 0; i < kOccupiedEntries; ++i)
        if (c->occupied_output[i] == flag && (c->occupied_bits[i] & bits) == bits) return true;
    return false;
}

bool box_usable(const InstanceData& r, uint32_t flag, uint32_t width_mask) {
    const ControllerConfig* c = reported(r.controller_index);
    return c && (c->capability_flags & flag) && !occupies(c, flag, width_mask);
}

// The mask bits of a group that may stand after the availability rules ran.
uint32_t available_bits(const InstanceData& r, const GroupRow& g) {
    const uint32_t width_mask = g.bits == 32 ? 0xFFFFFFFFu : (1u << g.bits) - 1;
    const bool box_on = !g.follows_controller || box_usable(r, g.flag, width_mask);
    if (!box_on || !(r.output_flags & g.flag)) return 0;
    uint32_t bits = 0;
    for (int b = 0; b < g.bits; ++b)
        if (!occupies(reported(r.controller_index), g.flag, 1u << b)) bits |= 1u << b;
    return bits;
}

// The mask bits of a group the element's controller can drive, on or off.
uint32_t drivable_bits(const InstanceData& r, const GroupRow& g) {
    InstanceData on = r;
    on.output_flags |= g.flag;
    return available_bits(on, g);
}

bool same_persisted(const InstanceData& a, const InstanceData& b) { return std::memcmp(&a, &b, kPersistedSize) == 0; }

const char* first_difference(const InstanceData& a, const InstanceData& b) {
    static char where[64];
    const auto* x = reinterpret_cast<const uint8_t*>(&a);
    const auto* y = reinterpret_cast<const uint8_t*>(&b);
    for (size_t i = 0; i < kPersistedSize; ++i)
        if (x[i] != y[i]) {
            std::snprintf(where, sizeof where, "record byte %zu: %02x, expected %02x", i, x[i], y[i]);
            return where;
        }
    return "none";
}

// ---- The host ----------------------------------------------------------------

struct Refresh {
    int calls = 0;
    uint64_t context = 0;
    HostInstance* instance = nullptr;
} g_refresh;

extern "C" void on_refresh(uint64_t context, HostInstance* instance) {
    ++g_refresh.calls;
    g_refresh.context = context;
    g_refresh.instance = instance;
}

wxFrame* g_frame = nullptr;
wxPanel* g_window = nullptr;
bool g_full_panel = false;  // built with every section
std::vector<std::unique_ptr<HostInstance>> g_elements;
HostInstance* g_bound = nullptr;  // the harness's idea of the panel's element

InstanceData* record(HostInstance* h) { return h ? static_cast<InstanceData*>(h->plugin_data) : nullptr; }

ControllerConfig full_controller(uint8_t index) {
    ControllerConfig c{};
    c.config_flags = VAXO_CONFIG_VALID;
    c.controller_index = index;
    c.capability_flags = OUT_ALL_DEFINED;
    return c;
}

const uint32_t kOutputs[] = {OUT_LASER1_VALUE, OUT_LASER2_VALUE, OUT_ANALOG8_1, OUT_ANALOG8_2, OUT_ANALOG10_1,
                             OUT_ANALOG10_6, OUT_ANALOG12_1, OUT_ANALOG12_3, OUT_DIGITAL8_1, OUT_DIGITAL8_2,
                             OUT_DIGITAL16_1, OUT_DIGITAL16_2, OUT_DIGITAL32, OUT_ANALOG16_1, OUT_ANALOG16_3,
                             OUT_SERIAL1, OUT_LASER1_BITS, OUT_LASER2_BITS, OUT_SERIAL2};

// A description from the input: all outputs, none, or random ones with a few
// occupied entries (whole outputs, single bits, random masks).
ControllerConfig described(uint8_t index, FuzzInput& in) {
    ControllerConfig c = full_controller(index);
    switch (in.below(4)) {
        case 0: break;
        case 1: c.capability_flags = 0; break;
        default: {
            c.capability_flags = in.flag() ? OUT_ALL_DEFINED & ~in.u32() : in.u32();
            const int entries = static_cast<int>(in.below(kOccupiedEntries + 1));
            for (int i = 0; i < entries; ++i) {
                c.occupied_output[i] = kOutputs[in.below(sizeof kOutputs / sizeof kOutputs[0])];
                const unsigned kind = in.below(3);
                c.occupied_bits[i] = kind == 0 ? 0xFFFFFFFFu : kind == 1 ? 1u << in.below(32) : in.u32();
            }
        }
    }
    return c;
}

void report(const ControllerConfig& c) {
    g_reported[c.controller_index] = c;
    vaxo_set_config_info(&c);
}

// The host's reset: the controller goes, the host removes the old controls,
// reports its controllers again and shows an element, which builds the panel.
void rebuild(HostInstance* shown) {
    FUZZ_CHECK(vaxo_reset_gui() == VAXO_RESET_DONE);
    g_window->DestroyChildren();
    for (const ControllerConfig& c : g_reported)
        if (c.config_flags & VAXO_CONFIG_VALID) vaxo_set_config_info(&c);
    g_full_panel = false;
    vaxo_select(shown, 0, VAXO_SELECTED);
    g_bound = shown;
    FUZZ_CHECK(g_panel && g_panel->controller_choice && g_panel->pulse_check);
}

void build_full_panel() {
    for (uint8_t i = 0; i < kControllerCount; ++i) g_reported[i] = full_controller(i);
    auto anchor = std::make_unique<HostInstance>();
    std::memset(anchor.get(), 0, sizeof(HostInstance));
    anchor->parent_window = g_window;
    if (g_panel) {
        rebuild(anchor.get());
    } else {
        for (const ControllerConfig& c : g_reported) vaxo_set_config_info(&c);
        FUZZ_CHECK(vaxo_create_instance(anchor.get()) == VAXO_OK);  // the window is empty: builds
    }
    vaxo_delete_instance(anchor.get());
    g_full_panel = true;
}

HostInstance* new_element(FuzzInput& in) {
    auto host = std::make_unique<HostInstance>();
    std::memset(host.get(), 0, sizeof(HostInstance));
    host->parent_window = g_window;
    host->refresh_context = 0x1000 + g_elements.size() * 0x10001ull + in.byte();
    const bool builds_panel = g_window->GetChildren().empty();  // only then is it bound
    const int32_t status = vaxo_create_instance(host.get());
    FUZZ_CHECK(status == VAXO_OK);
    if (in.byte() < 224) vaxo_set_refresh_callback(host.get(), on_refresh);
    g_elements.push_back(std::move(host));
    if (builds_panel) g_bound = g_elements.back().get();
    return g_elements.back().get();
}

// ---- Steps ---------------------------------------------------------------------

enum class Kind { user, user_noop, show, host };

struct Step {
    Kind kind = Kind::host;
    HostInstance* target = nullptr;  // the element a host call may change (a load)
    int laser_port = -1;             // a click on a laser port's box
    // An event of a value control (spin, text, duration): when the control
    // still holds what the panel showed or last stored, the panel ignores it.
    bool value_control = false;
};

template <typename T>
std::vector<T*> enabled(const std::vector<T*>& controls) {
    std::vector<T*> out;
    for (T* c : controls)
        if (c && c->IsEnabled()) out.push_back(c);
    return out;
}

// Delivers a spin or text control's value the three ways a user can: Enter, a
// spin step, leaving the control.
void deliver(wxWindow* control, unsigned how) {
    auto* spin = dynamic_cast<wxSpinCtrl*>(control);
    if (how == 1 && spin) spin_step(spin);
    else if (how == 2) lose_focus(control);
    else press_enter(control);
}

wxString typed_text(FuzzInput& in, size_t max) {
    static const char* const kPieces[] = {"[CR]", "[LF]", "[cr]", "[CR", "A", " ", "\xc3\xa4", "%d", "%s", "0"};
    wxString text;
    const unsigned n = in.below(static_cast<unsigned>(max) + 1);
    for (unsigned i = 0; i < n && text.length() < max + 10; ++i) {
        const uint8_t b = in.byte();
        if (b < 128) text += wxString::FromUTF8(kPieces[b % 10]);
        else text += wxUniChar(b < 250 ? b : 0x20AC);  // 8-bit characters and one beyond
    }
    return text;
}

// One entry of a table of named actions, chosen in proportion to the weights;
// the input's choice is one number below their sum.
template <typename Action, size_t N>
const Action& pick(const Action (&actions)[N], FuzzInput& in) {
    return draw_weighted(actions, [&in](unsigned total) { return in.below(total); });
}

Step user_step_start() {
    Step step;
    step.kind = Kind::user;
    return step;
}

// A check box clicked
Step click_check_box(FuzzInput& in, EventHandler& p, InstanceData* r) {
    Step step = user_step_start();
    std::vector<wxCheckBox*> boxes;
    for (const ValueRow& v : kValues) boxes.push_back(v.box(p));
    for (const GroupRow& g : kGroups) boxes.push_back(g.box(p));
    boxes.push_back(p.serial_check[0]);
    boxes.push_back(p.serial_check[1]);
    boxes.push_back(p.pulse_check);
    const auto usable = enabled(boxes);
    if (usable.empty()) return {};
    wxCheckBox* box = usable[in.below(static_cast<unsigned>(usable.size()))];
    TRACE("check box '%s'\n", static_cast<const char*>(box->GetLabel().utf8_str()));
    if (box == p.laser_value_check[0] || box == p.laser_bits_check[0]) step.laser_port = 0;
    if (box == p.laser_value_check[1] || box == p.laser_bits_check[1]) step.laser_port = 1;
    const bool change = in.byte() >= 32;
    if (change) box->SetValue(!box->GetValue());
    else if (r) {
        // Re-sent unchanged: a no-op when the box already shows the record.
        uint32_t flag = 0, other = 0, flags = r->output_flags;
        for (const ValueRow& v : kValues) if (v.box(p) == box) flag = v.flag, other = v.other_mode;
        for (const GroupRow& g : kGroups) if (g.box(p) == box) flag = g.flag, other = g.other_mode;
        for (int k = 0; k < 2; ++k) if (p.serial_check[k] == box) flag = kSerialFlags[k];
        if (box == p.pulse_check) flag = PULSE_ENABLED, flags = r->pulse_flags;
        if (box->GetValue() == ((flags & flag) != 0) && !(r->output_flags & other)) step.kind = Kind::user_noop;
    }
    tick_check_box(box, box->GetValue());
    return step;
}

// A spin value set, typed or re-sent
Step set_spin_value(FuzzInput& in, EventHandler& p, InstanceData* r) {
    Step step = user_step_start();
    std::vector<wxSpinCtrl*> spins;
    for (const ValueRow& v : kValues) spins.push_back(v.spin(p));
    const auto usable = enabled(spins);
    if (usable.empty()) return {};
    wxSpinCtrl* spin = usable[in.below(static_cast<unsigned>(usable.size()))];
    TRACE("spin %d\n", spin->GetId());
    step.value_control = true;
    switch (in.below(3)) {
        case 0: spin->SetValue(static_cast<int>(in.u32() % 70000) - 1000); break;
        case 1: spin->SetValue(typed_text(in, 6)); break;
        default:
            if (r) for (const ValueRow& v : kValues)
                if (v.spin(p) == spin && static_cast<uint32_t>(spin->GetValue()) == read_field(*r, v.value))
                    step.kind = Kind::user_noop;
    }
    deliver(spin, in.below(3));
    return step;
}

// A serial text entered
Step enter_serial_text(FuzzInput& in, EventHandler& p, InstanceData* r) {
    Step step = user_step_start();
    const auto usable = enabled(std::vector<qeltTextCtrl*>{p.serial_text_ctrl[0], p.serial_text_ctrl[1]});
    if (usable.empty()) return {};
    qeltTextCtrl* text = usable[in.below(static_cast<unsigned>(usable.size()))];
    TRACE("serial text %d\n", text->GetId());
    step.value_control = true;
    if (in.byte() >= 48) {
        text->ChangeValue(typed_text(in, 60));
    } else if (r) {
        char converted[kSerialTextMax + 1] = {};
        qelt_unicode_stringToCharASCII(text->GetValue(), converted, kSerialTextMax);
        const int k = text == p.serial_text_ctrl[0] ? 0 : 1;
        if (std::strcmp(converted, reinterpret_cast<const char*>(r) + kSerialOffsets[k]) == 0)
            step.kind = Kind::user_noop;
    }
    deliver(text, in.below(3) == 2 ? 2 : 0);
    return step;
}

// A pulse duration entered
Step enter_pulse_duration(FuzzInput& in, EventHandler& p, InstanceData*) {
    Step step = user_step_start();
    const auto usable = enabled(std::vector<qeltFloatCtrl*>{p.pulse_duration_ctrl});
    if (usable.empty()) return {};
    TRACE("pulse duration\n");
    step.value_control = true;
    static const char* const kDurations[] = {"1.001", "0.001", "10000", "2,5", "0", "-3", "1e9", "abc", "", "500"};
    if (in.flag()) usable[0]->ChangeValue(kDurations[in.below(10)]);
    else usable[0]->ChangeValue(typed_text(in, 8));
    deliver(usable[0], in.below(3) == 2 ? 2 : 0);
    return step;
}

// A bit button clicked
Step click_bit_button(FuzzInput& in, EventHandler& p, InstanceData*) {
    Step step = user_step_start();
    std::vector<wxButton*> buttons;
    for (const GroupRow& g : kGroups)
        if (g.box(p)) for (int k = 0; k < g.bits; ++k) buttons.push_back(g.buttons(p)[k]);
    const auto usable = enabled(buttons);
    if (usable.empty()) return {};
    wxButton* button = usable[in.below(static_cast<unsigned>(usable.size()))];
    TRACE("bit button %d '%s'\n", button->GetId(), static_cast<const char*>(button->GetLabel().utf8_str()));
    click_button(button);
    return step;
}

// A controller chosen
Step choose_controller(FuzzInput& in, EventHandler& p, InstanceData* r) {
    Step step = user_step_start();
    const auto usable = enabled(std::vector<wxComboBox*>{p.controller_choice});
    if (usable.empty()) return {};
    const int entry = static_cast<int>(in.below(kControllerCount));
    TRACE("controller %d\n", entry);
    if (r && entry == r->controller_index && usable[0]->GetSelection() == entry) step.kind = Kind::user_noop;
    choose_entry(usable[0], entry);
    return step;
}

// An event of the panel's kind with an identifier of no control
Step send_foreign_identifier(FuzzInput& in, EventHandler& p, InstanceData*) {
    Step step = user_step_start();
    const auto usable = enabled(std::vector<wxWindow*>{p.controller_choice, p.pulse_check});
    if (usable.empty()) return {};
    step.kind = Kind::user_noop;
    wxWindow* control = usable[in.below(static_cast<unsigned>(usable.size()))];
    TRACE("foreign identifier through %d\n", control->GetId());
    wxCommandEvent event(control == p.pulse_check ? wxEVT_CHECKBOX : wxEVT_COMBOBOX, g_window->GetId());
    send_event(control, event);
    return step;
}

// The user's actions, by name, with their weights: a step picks one in
// proportion to its weight.
struct UserAction {
    const char* name;
    unsigned weight;
    Step (*run)(FuzzInput& in, EventHandler& panel, InstanceData* shown);
};

const UserAction kUserActions[] = {
    {"a check box clicked", 1, click_check_box},
    {"a spin value set, typed or re-sent", 1, set_spin_value},
    {"a serial text entered", 1, enter_serial_text},
    {"a pulse duration entered", 1, enter_pulse_duration},
    {"a bit button clicked", 1, click_bit_button},
    {"a controller chosen", 1, choose_controller},
    {"an event of the panel's kind with an identifier of no control", 1, send_foreign_identifier},
};

Step user_step(FuzzInput& in) {
    const UserAction& action = pick(kUserActions, in);
    return action.run(in, *g_panel, record(g_bound));
}

bool g_rebuilt = false;
wxStopWatch g_clock;

// The host's calls between the user's actions, on a random element (null
// when there is none).
Step select_element(FuzzInput& in, HostInstance* element) {  // shown or only bound
    Step step;
    if (!element) return step;
    const uint8_t selected = in.byte() < 200 ? 1 : 0;
    vaxo_select(element, in.flag() ? VAXO_SELECT_CONTROLLER_LOCKED : 0, selected);
    g_bound = element;
    if (selected == 1) step.kind = Kind::show;
    return step;
}

Step select_none(FuzzInput&, HostInstance*) {
    vaxo_select(nullptr, 0, VAXO_SELECTED);
    g_bound = nullptr;
    return {};
}

Step load_element(FuzzInput& in, HostInstance* element) {  // not shown until the next selection
    Step step;
    if (!element) return step;
    const std::vector<uint8_t> bytes = in.bytes(472);
    vaxo_set_loaded_data(element, static_cast<uint32_t>(bytes.size()), bytes.data());
    step.target = element;
    return step;
}

Step create_element(FuzzInput& in, HostInstance*) {
    Step step;
    if (g_elements.size() < 4) step.target = new_element(in);
    return step;
}

Step delete_element(FuzzInput&, HostInstance* element) {
    if (!element || g_elements.size() < 2) return {};
    vaxo_delete_instance(element);
    if (g_bound == element) g_bound = nullptr;
    for (auto it = g_elements.begin(); it != g_elements.end(); ++it)
        if (it->get() == element) { g_elements.erase(it); break; }
    return {};
}

Step describe_controller(FuzzInput& in, HostInstance*) {  // the panel follows at the next event
    report(described(static_cast<uint8_t>(in.below(kControllerCount)), in));
    return {};
}

Step toggle_host_window(FuzzInput&, HostInstance*) {
    if (!known_fault("host_window_disabled")) g_window->Enable(!g_window->IsThisEnabled());
    return {};
}

Step rebuild_panel(FuzzInput&, HostInstance* element) {  // once per run
    Step step;
    if (g_rebuilt || !element) return step;
    g_rebuilt = true;
    rebuild(element);
    step.kind = Kind::show;
    return step;
}

struct HostAction {
    const char* name;
    unsigned weight;
    Step (*run)(FuzzInput& in, HostInstance* element);
};

const HostAction kHostActions[] = {
    {"select an element", 2, select_element},
    {"select none", 1, select_none},
    {"load an element", 1, load_element},
    {"create an element", 1, create_element},
    {"delete an element", 1, delete_element},
    {"describe a controller again", 1, describe_controller},
    {"enable or disable the host window", 1, toggle_host_window},
    {"reset and rebuild the panel", 1, rebuild_panel},
};

Step host_step(FuzzInput& in) {
    HostInstance* element = g_elements.empty() ? nullptr
                                               : g_elements[in.below(static_cast<unsigned>(g_elements.size()))].get();
    const HostAction& action = pick(kHostActions, in);
    TRACE("host call '%s' on element %p\n", action.name, static_cast<void*>(element));
    return action.run(in, element);
}

struct Snapshot {
    std::vector<std::pair<HostInstance*, InstanceData>> records;
    InstanceData template_;

    const InstanceData* of(const HostInstance* h) const {
        for (const auto& [host, r] : records)
            if (host == h) return &r;
        return nullptr;
    }
};

Snapshot snapshot() {
    Snapshot s;
    for (const auto& h : g_elements) s.records.emplace_back(h.get(), *record(h.get()));
    s.template_ = g_element_template;
    return s;
}

int laser_modes(const InstanceData& r, int port) {
    const uint32_t value = port ? OUT_LASER2_VALUE : OUT_LASER1_VALUE;
    const uint32_t bits = port ? OUT_LASER2_BITS : OUT_LASER1_BITS;
    return ((r.output_flags & value) != 0) + ((r.output_flags & bits) != 0);
}

void check_step(const Step& step, const Snapshot& before, int calls_before) {
    const int calls = g_refresh.calls - calls_before;
    TRACE("  step kind %d, %d callbacks, %ld ms\n", static_cast<int>(step.kind), calls, g_clock.Time());
    HostInstance* bound = g_bound;
    InstanceData* r = record(bound);
    const bool user = step.kind == Kind::user || step.kind == Kind::user_noop;
    // A value control's event without a change is ignored: no store, no
    // callback, and then nothing may change at all. Without a callback to
    // count, a store shows in the record or in the template.
    bool handled = user && r;
    if (handled && step.value_control) {
        const InstanceData* was = before.of(bound);
        handled = r->refresh_callback ? calls > 0
                                      : !(was && same_persisted(*r, *was)) ||
                                            !same_persisted(g_element_template, before.template_);
    }

    // The harness's and the plug-in's idea of the bound element agree.
    FUZZ_CHECK(g_panel && g_panel->current_instance == bound);

    // I5
    EXPECT_INVARIANT("I5 one refresh callback per handled event",
                     calls == (handled && r->refresh_callback ? 1 : 0));
    if (calls == 1)
        EXPECT_INVARIANT("I5 one refresh callback per handled event",
                         g_refresh.instance == bound && g_refresh.context == bound->refresh_context);

    for (const auto& element : g_elements) {
        HostInstance* h = element.get();
        const InstanceData* was_ptr = before.of(h);
        if (!was_ptr) continue;  // created by this step
        const InstanceData& now = *record(h);
        const InstanceData& was = *was_ptr;
        const bool edited = (handled || step.kind == Kind::show) && h == bound;
        if (!edited && h != step.target)
            EXPECT_INVARIANT("I3 nothing changed by an event that changed no control", same_persisted(now, was));
        if (!edited) continue;
        // I1
        for (int port = 0; port < 2; ++port) {
            if (laser_modes(was, port) <= 1)
                EXPECT_INVARIANT("I1 laser modes exclusive", laser_modes(now, port) <= 1);
            if (step.laser_port == port) EXPECT_INVARIANT("I1 laser modes exclusive", laser_modes(now, port) <= 1);
        }
        // I2
        for (const GroupRow& g : kGroups) {
            if (!g.box(*g_panel)) continue;
            const uint32_t mask = read_field(now, g.mask);
            EXPECT_INVARIANT("I2 mask bits change only as the edit says",
                             (mask & ~read_field(was, g.mask) & ~available_bits(now, g)) == 0);
            if ((was.output_flags & g.flag) && !(now.output_flags & g.flag))
                EXPECT_INVARIANT("I2 mask bits change only as the edit says", mask == 0);
            if (now.controller_index != was.controller_index)
                EXPECT_INVARIANT("I2 mask bits change only as the edit says", (mask & ~drivable_bits(now, g)) == 0);
        }
        // I3
        if (step.kind == Kind::user_noop || step.kind == Kind::show) {
            const InstanceData& want = was;
            if (!same_persisted(now, want)) {
                TRACE("controller %u, flags %08x\n", now.controller_index, now.output_flags);
                for (const GroupRow& g : kGroups)
                    if (wxCheckBox* box = g.box(*g_panel))
                        TRACE("  group %08x: box enabled %d, available %08x, mask %08x -> %08x\n", g.flag,
                              box->IsEnabled(), available_bits(now, g), read_field(was, g.mask), read_field(now, g.mask));
            }
            if (!same_persisted(now, want)) broken("I3 nothing changed by an event that changed no control",
                                                   first_difference(now, want));
        }
    }

    // I4
    if (handled) {
        const InstanceData& edited = g_element_template;
        if (!same_persisted(edited, *r)) broken("I4 the template equals the last edited element",
                                                first_difference(edited, *r));
        // An event that changed nothing leaves the record as it was in the template.
        if (step.kind == Kind::user_noop && before.of(bound))
            EXPECT_INVARIANT("I4 the template equals the last edited element",
                             same_persisted(g_element_template, *before.of(bound)));
    } else {
        EXPECT_INVARIANT("I4 the template equals the last edited element",
                         same_persisted(g_element_template, before.template_));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start_wx();
    g_frame = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(1000, 1200));
    g_window = new wxPanel(g_frame, wxID_ANY);
    g_frame->Show();
    build_full_panel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // Each input starts from the same host: an enabled window holding a panel
    // with every section, the built-in template, controllers from the input.
    if (!g_full_panel) build_full_panel();
    g_window->Enable(true);
    set_builtin_defaults(g_element_template);
    // A rebuild costs about as much as a hundred other steps (and another to
    // put the full panel back), so only one input in about thirty may ask for one.
    g_rebuilt = in.byte() >= 8;
    for (uint8_t i = 0; i < kControllerCount; ++i) report(described(i, in));
    const int elements = 1 + static_cast<int>(in.below(3));
    for (int i = 0; i < elements; ++i) {
        HostInstance* h = new_element(in);
        if (in.flag()) {
            const std::vector<uint8_t> bytes = in.bytes(472);
            vaxo_set_loaded_data(h, static_cast<uint32_t>(bytes.size()), bytes.data());
        }
    }
    {
        const Snapshot before = snapshot();
        const int calls = g_refresh.calls;
        vaxo_select(g_elements.front().get(), 0, VAXO_SELECTED);
        g_bound = g_elements.front().get();
        Step show;
        show.kind = Kind::show;
        check_step(show, before, calls);
    }

    for (int steps = 0; !in.empty() && steps < 120; ++steps) {
        const Snapshot before = snapshot();
        const int calls = g_refresh.calls;
        g_clock.Start();
        const Step step = in.byte() < 190 ? user_step(in) : host_step(in);
        check_step(step, before, calls);
    }

    for (auto& h : g_elements) vaxo_delete_instance(h.get());
    g_elements.clear();
    g_bound = nullptr;
    vaxo_select(nullptr, 0, 0);
    std::memset(g_controller_configs, 0, sizeof g_controller_configs);
    // A yield lets GTK lay out and draw the whole panel, which costs more than
    // an input's steps together: once in a while is enough to keep its queues short.
    static unsigned inputs = 0;
    if (++inputs % 64 == 0) pump_events(0);
    else wxTheApp->ProcessPendingEvents();
    return 0;
}
