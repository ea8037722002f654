// The panel under random user and host actions, with the record's invariants
// after each; and what building and using the panel must leave alone.
#include <clocale>
#include <cstring>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <vaxo/output_flags.h>
#include "validator/check_host.h"
#include "validator/checks.h"
#include "validator/host_frame.h"
#include "validator/panel_driver.h"

namespace {

// One row per laser port, counted from 0: first the flag of its value mode, then that of its bit
// mode.
constexpr uint32_t kLaserModes[2][2] = {{OUT_LASER1_VALUE, OUT_LASER1_BITS}, {OUT_LASER2_VALUE, OUT_LASER2_BITS}};

// The port is 0 or 1, an index into kLaserModes.
bool both_modes(const Bytes& image, int port) {
    const uint32_t flags = image_value(image, "output_flags");
    return (flags & kLaserModes[port][0]) && (flags & kLaserModes[port][1]);
}

// The check boxes whose label names their output alone (a laser port's two
// boxes share theirs): after a click, the flag follows the box. The labels
// are the host catalogue's, untranslated, and the pulse's.
struct LabelledFlag {
    std::string label;
    const char* field;
    uint32_t bit;
};

const std::vector<LabelledFlag>& labelled_flags() {
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<LabelledFlag> rows = [] {
        constexpr uint32_t kLaserPorts = OUT_LASER1_VALUE | OUT_LASER1_BITS | OUT_LASER2_VALUE | OUT_LASER2_BITS;
        std::vector<LabelledFlag> out;
        for (const OutputName& row : kOutputNames)
            if (!(row.flag & kLaserPorts)) out.push_back({output_label(row, row.label_format), "output_flags", row.flag});
        // The pulse has no row in kOutputNames, and its bit lies in pulse_flags instead of
        // output_flags, which is why a row names its field.
        out.push_back({"Pulse Output", "pulse_flags", PULSE_ENABLED});
        return out;
    }();
    return rows;
}

// Judges an action that edited the record through a check box; other actions pass unchecked, as
// the cast gives null for another kind of control and for no control. A box whose label is not in
// the table, such as a laser port's, passes as well.
void expect_flag_follows_box(CheckContext& context, const PanelAction& action, const Bytes& after, const std::string& what) {
    auto* box = dynamic_cast<wxCheckBox*>(action.control);
    if (!box || action.effect != ActionEffect::edit) return;
    for (const LabelledFlag& row : labelled_flags()) {
        if (box->GetLabel() != row.label) continue;
        // The conversion to bool makes a set bit compare equal to a checked box wherever the bit
        // lies in the field.
        const bool set = image_value(after, row.field) & row.bit;
        context.expect(set == box->GetValue(), what + ": the box is " + (box->GetValue() ? "checked" : "unchecked") +
                                                   ", yet its flag in " + row.field + " is " + (set ? "set" : "clear"));
        return;
    }
}

// A record as the host would load it, addressed to a controller 0..8.
Bytes panel_record(CheckContext& context) {
    Bytes image = random_image(context, true);
    set_image_value(image, "controller_index", 0, context.random(kControllerCount));
    return image;
}

// The new element's image: the template the last handled event left.
Bytes template_image(CheckContext& context, Element& shown) {
    HostInstance probe;
    // Cleared so that plugin_data is null unless the create sets it; both tests below depend on
    // that.
    std::memset(&probe, 0, sizeof probe);
    Bytes image;
    if (context.plugin().create_instance(&probe) == VAXO_OK && probe.plugin_data) {
        uint32_t length = 0;
        const uint8_t* data = context.plugin().get_save_data(&probe, &length);
        // Copied before the instance is deleted, since the data belongs to the plug-in.
        if (data) image.assign(data, data + length);
    }
    // Tests plugin_data and not the status, so a record attached by a create that then failed is
    // given back too.
    if (probe.plugin_data) context.plugin().delete_instance(&probe);
    context.plugin().select(&shown.host, 0, 0);  // bind the panel to the shown element again
    return image;
}

// What the events of one run share: the host window, the host with its controllers, the element
// shown and the controls found in the window. The events change it in place, so each starts from
// the state the last one left.
class PanelSession {
public:
    explicit PanelSession(CheckContext& context) : context_(context), host_(context) {
        // The capabilities of all controllers together. They decide which outputs the mask checks
        // look at, whichever controller the record names.
        built_ = capability_union(host_.controllers());
    }

    CheckContext& context_;
    // Declared before host_, so the window is constructed first and destroyed last, after the host
    // that puts its panel there.
    HostFrame frame_;
    CheckHost host_;
    uint32_t built_ = 0;
    Element* element_ = nullptr;
    // Points at live controls, so it has to be searched for anew whenever the panel's controls are
    // destroyed.
    PanelControls controls_;

    // Mask bits change only as an edit says: none appears where the panel
    // offers no bit, a bit group switched off keeps none, and a controller
    // switch leaves none the new controller cannot drive. Showing clears none.
    void expect_masks_follow_edit(const Bytes& before, const Bytes& after, const std::string& what) {
        const unsigned index = image_value(after, "controller_index");
        // Stands in for a controller index outside the table, which would otherwise be read past
        // its end.
        static const ControllerConfig kUnreported{};
        const ControllerConfig& config = index < kControllerCount ? config_of(host_.controllers(), index) : kUnreported;
        const bool switched = index != image_value(before, "controller_index");
        const uint32_t flags_before = image_value(before, "output_flags");
        const uint32_t flags_after = image_value(after, "output_flags");
        for (const OutputName* output : bit_outputs()) {
            const OutputName& group = *output;
            // An output that no controller has is passed over, whatever its mask holds.
            if (!(built_ & group.flag)) continue;
            const std::string where = std::string(group.mask_field) + "[" + std::to_string(group.image_value.index) + "]";
            const uint32_t mask = image_value(after, group.mask_field, group.image_value.index);
            // The bits set now that were clear before: a mask going from 0x05 to 0x0D has added
            // 0x08. Bits the record already had are not held against this edit.
            const uint32_t added = mask & ~image_value(before, group.mask_field, group.image_value.index);
            if (uint32_t extra = added & ~available_mask_bits(group, after, config, built_))
                context_.fail(what + ": " + where + " gained bits 0x" + wxString::Format("%X", extra).ToStdString() +
                              " of an unavailable output (controller " + std::to_string(index) + ")");
            // Applies at the moment of switching off. A group whose flag was clear before the edit
            // may hold mask bits, as a loaded record can bring them.
            if ((flags_before & group.flag) && !(flags_after & group.flag) && mask)
                context_.fail(what + ": " + where + " keeps bits of an unavailable output: the edit switched it off");
            if (switched) {
                // The copy has the group's flag set, so the question is what the new controller
                // can drive, independent of whether the group is on. Unlike the first test this
                // one takes the whole mask, since bits from the old controller are what it looks
                // for.
                Bytes on = after;
                set_image_value(on, "output_flags", 0, flags_after | group.flag);
                if (uint32_t extra = mask & ~available_mask_bits(group, on, config, built_))
                    context_.fail(what + ": " + where + " keeps bits 0x" + wxString::Format("%X", extra).ToStdString() +
                                  " of an unavailable output: the new controller " +
                                  std::to_string(index) + " cannot drive them");
            }
        }
    }

    // The template holds the edited element as it stands.
    void expect_template(const Bytes& element, const Bytes& templ, const std::string& after) {
        // Comes first because an empty template means the probe failed, which needs a message of
        // its own.
        if (templ.size() != element.size()) {
            context_.fail(after + ": the template could not be read through a new element");
            return;
        }
        const std::string problem = first_image_difference(element, templ);
        context_.expect(problem.empty(), after + ": the template for new elements is not the element just edited: " + problem);
    }
};

struct PanelEventCounts {
    int user_actions = 0, host_actions = 0, rebuilds = 0;
};

// One event of the panel sequence; false when there was nothing to do.
struct PanelEventRun {
    // A false result makes the caller skip the step, so it is neither counted nor checked.
    bool (*act)(PanelSession& s, Element& element, PanelAction& action);
    // Names the counter this event adds to, so several events can share one, as the three host
    // actions do.
    int PanelEventCounts::*count;
    bool operator()(PanelSession& s, Element& element, PanelAction& action) const { return act(s, element, action); }
};
using PanelEvent = WeightedOperation<PanelEventRun>;

uint32_t random_select_flags(CheckContext& context) {
    return context.random(2) ? VAXO_SELECT_CONTROLLER_LOCKED : 0;
}

bool user_action(PanelSession& s, Element&, PanelAction& action) {
    return random_user_action(s.context_, s.controls_, action);
}

bool select_again(PanelSession& s, Element& element, PanelAction& action) {
    // Deselecting first makes the second call a real change of selection and not a repeat of the
    // current one.
    s.host_.host().select(nullptr);
    s.host_.host().select(&element, random_select_flags(s.context_));
    action = {"the host deselects and selects the element again", ActionEffect::none};
    return true;
}

// Works the controls while no element is bound to them. The effect is none whatever the control
// was, so the caller then demands an unchanged record and no refresh callback.
bool act_with_none_selected(PanelSession& s, Element& element, PanelAction& action) {
    s.host_.host().select(nullptr);
    PanelAction ignored;
    random_user_action(s.context_, s.controls_, ignored);
    action = {"with no element selected: " + ignored.label, ActionEffect::none};
    // The element is selected again so that the next event finds the panel bound to it.
    s.host_.host().select(&element);
    return true;
}

// Selects while the parent window is disabled and enables it afterwards, so a panel that takes its
// controls' state from the window at that moment would show itself in the steps that follow.
bool select_in_disabled_window(PanelSession& s, Element& element, PanelAction& action) {
    s.frame_.host_window()->Disable();
    s.host_.host().select(&element, random_select_flags(s.context_));
    s.frame_.host_window()->Enable();
    action = {"the host disables its window, selects the element, enables the window", ActionEffect::none};
    return true;
}

// Follows the host's order: reset, destroy the controls, report the controllers, select. The
// controls are looked up last, because the old pointers refer to destroyed windows and the new
// controls are there once the element is shown.
bool rebuild_panel(PanelSession& s, Element& element, PanelAction& action) {
    const int32_t reset = s.host_.host().reset_gui();
    s.context_.expect(reset == VAXO_RESET_DONE, "vaxo_reset_gui returned " + std::to_string(reset) + ", expected 9");
    s.frame_.destroy_panel_controls();
    s.host_.report_again();
    s.host_.host().select(&element);
    s.controls_ = find_controls(s.frame_.host_window());
    action = {"the host resets the panel, reports the controllers and selects the element", ActionEffect::none};
    return true;
}

// Mostly a user's actions; now and then the host's.
const PanelEvent kPanelEvents[] = {
    {"user action", 88, {user_action, &PanelEventCounts::user_actions}},
    {"select again", 4, {select_again, &PanelEventCounts::host_actions}},
    {"act with none selected", 3, {act_with_none_selected, &PanelEventCounts::host_actions}},
    {"select in a disabled window", 4, {select_in_disabled_window, &PanelEventCounts::host_actions}},
    {"rebuild the panel", 1, {rebuild_panel, &PanelEventCounts::rebuilds}},
};

}  // namespace

void check_panel_events(CheckContext& context) {
    PanelSession s(context);
    s.element_ = s.host_.create(s.frame_.host_window());
    if (!s.element_) return;
    s.host_.load(*s.element_, panel_record(context));
    // Saved after the load and before the select, so the comparison below isolates what showing
    // the element does to its record.
    const Bytes loaded = s.host_.save(*s.element_);
    s.host_.host().select(s.element_);
    s.controls_ = find_controls(s.frame_.host_window());
    // Ends the check here, since random actions without any control would test nothing.
    if (!context.expect(!s.controls_.all.empty(), "no control of the panel was found in the host window")) return;
    const std::string shown_change = first_image_difference(s.host_.save(*s.element_), loaded);
    context.expect(shown_change.empty(), "showing a loaded element changed it: " + shown_change);

    const int events = context.scaled(400);
    PanelEventCounts counts;
    for (int n = 0; n < events && context.failures() == 0; ++n) {
        Element& element = *s.element_;
        const Bytes before = s.host_.save(element);
        // The host's count keeps growing, so an event's own callbacks are the difference between
        // two readings.
        const int refreshes_before = s.host_.refreshes(element);
        PanelAction action;
        // The weights in kPanelEvents add up to 100, so about 88 in 100 events are user actions
        // and one rebuilds the panel.
        const PanelEvent& event = draw_operation(context, kPanelEvents);
        if (!event.run(s, element, action)) continue;
        ++(counts.*event.run.count);
        const Bytes after = s.host_.save(element);
        const int refreshes = s.host_.refreshes(element) - refreshes_before;
        const std::string what = "step " + std::to_string(n + 1) + " (" + action.label + ")";

        // The effect says how many callbacks are allowed: exactly one for an edit, none or one for
        // a confirmation. The other two effects require an unchanged record, with at most one
        // callback for no_change and none at all for none.
        switch (action.effect) {
            case ActionEffect::edit:
                context.expect(refreshes == 1, what + ": " + std::to_string(refreshes) +
                                                   " refresh callbacks, expected one for the one edit");
                break;
            case ActionEffect::confirm:
                context.expect(refreshes <= 1, what + ": " + std::to_string(refreshes) + " refresh callbacks for one action");
                break;
            case ActionEffect::no_change:
            case ActionEffect::none: {
                const std::string changed = first_image_difference(after, before);
                context.expect(changed.empty(), what + ": changed no control, yet the record changed: " + changed);
                const int most = action.effect == ActionEffect::none ? 0 : 1;
                context.expect(refreshes <= most, what + ": " + std::to_string(refreshes) + " refresh callbacks, expected " +
                                                      (most ? "at most one" : "none"));
                break;
            }
        }
        for (int port = 0; port < 2; ++port) {
            // laser_port counts from 1 and port from 0.
            const bool clicked = action.laser_port == port + 1;
            // A loaded record may have both modes set, and that state may stay while other
            // controls are used. It is a failure once the port itself was clicked, or when the
            // event brought it about.
            if (both_modes(after, port) && (clicked || !both_modes(before, port)))
                context.fail(what + ": laser port " + std::to_string(port + 1) + " has both its value and its bit mode set");
        }
        s.expect_masks_follow_edit(before, after, what);
        expect_flag_follows_box(context, action, after, what);
        // Checked after events that raised a callback. It comes after the record and callback
        // count were taken, because template_image creates an element and selects the shown one
        // again.
        if (refreshes > 0) s.expect_template(after, template_image(context, element), what);

        // The record, the callback count and the control states are gathered when tracing;
        // otherwise the step carries its label and an empty text.
        if (context.tracing()) {
            context.step(action.label, StepKind::image, hex_of(after.data(), after.size()));
            context.step(action.label, StepKind::text, "refresh callbacks " + std::to_string(refreshes));
            context.step(action.label, StepKind::controls, control_states(s.controls_));
        } else {
            context.step(action.label, StepKind::text, "");
        }
    }
    context.figure("user_actions", counts.user_actions);
    context.figure("host_actions", counts.host_actions);
    context.figure("rebuilds", counts.rebuilds);
}

void check_locale_and_children(CheckContext& context) {
    const std::string locale_before = std::setlocale(LC_ALL, nullptr);
    HostFrame frame;
    CheckHost host(context);
    // Counted once the frame exists, so the host's own window is part of the baseline and a later
    // difference comes from the plug-in.
    const size_t top_levels = wxTopLevelWindows.GetCount();
    const wxString sibling_label = frame.sibling()->GetLabel();
    const wxRect sibling_rect = frame.sibling()->GetRect();
    const size_t frame_children = frame.frame()->GetChildren().GetCount();

    Element* element = host.create(frame.host_window());
    if (!element) return;
    // A window of the host's own beside the panel's controls.
    auto* note = new wxStaticText(frame.host_window(), wxID_ANY, "Host's note");
    host.load(*element, panel_record(context));
    host.host().select(element);
    PanelControls controls = find_controls(frame.host_window());

    // Compares the present state with the values taken above, captured by reference. It can be
    // called after any step, since it changes nothing but the check's own records.
    auto expect_unchanged = [&](const std::string& after) {
        const std::string locale = std::setlocale(LC_ALL, nullptr);
        context.expect(locale == locale_before, after + ": the process locale changed from \"" + locale_before +
                                                    "\" to \"" + locale + "\"");
        context.expect(frame.sibling()->GetLabel() == sibling_label && frame.sibling()->IsEnabled() &&
                           frame.sibling()->IsShown() && frame.sibling()->GetParent() == frame.frame(),
                       after + ": the host's own button beside the panel window changed");
        context.expect(frame.sibling()->GetRect() == sibling_rect, after + ": the host's own button moved");
        context.expect(frame.frame()->GetChildren().GetCount() == frame_children,
                       after + ": the host frame's children changed");
        // IsThisEnabled asks for the note's own state, so a disabled parent window would not count
        // as a change to the note.
        context.expect(note->GetParent() == frame.host_window() && note->GetLabel() == "Host's note" &&
                           note->IsThisEnabled() && note->IsShown(),
                       after + ": the host's own window among the panel's controls changed");
        context.expect(wxTopLevelWindows.GetCount() == top_levels, after + ": the plug-in opened a top-level window");
        context.step(after, StepKind::text, locale);
    };
    expect_unchanged("building and showing the panel");

    const int actions = context.scaled(60);
    for (int n = 0; n < actions && context.failures() == 0; ++n) {
        PanelAction action;
        // One rebuild takes place halfway: with 60 actions at n = 30, reported as step 31. Steps
        // before it meet the first panel, later ones the rebuilt panel.
        if (n == actions / 2) {
            host.host().reset_gui();
            // The note is handed over as the window to spare; expect_unchanged goes on reading it
            // after the rebuild, so it must not be destroyed with the panel's controls.
            frame.destroy_panel_controls(note);
            host.report_again();
            host.host().select(element);
            // The list is replaced before the next user action, which would otherwise pick from
            // controls that no longer exist.
            controls = find_controls(frame.host_window());
            action.label = "the host resets and rebuilds the panel";
        } else if (!random_user_action(context, controls, action)) {
            continue;
        }
        expect_unchanged("step " + std::to_string(n + 1) + " (" + action.label + ")");
    }
    context.figure("actions", actions);
}
