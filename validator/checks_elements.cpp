// Elements in the orders a host may create, show, reset and delete them, and
// several alive at once.
#include <algorithm>
#include <wx/panel.h>

#include "hostside/host/controller_description.h"
#include <vaxo/qelt.h>
#include <vaxo/output_flags.h>
#include "validator/check_host.h"
#include "validator/checks.h"
#include "validator/host_frame.h"
#include "validator/panel_driver.h"

namespace {

// The test's own model of one element. An operation that changes an element must bring expected up
// to date, or the next comparison blames a later operation for the change. packet is null unless
// the element's packet is held out, and packet_copy means something only while it is not.
struct Tracked {
    Tracked(Element* e, Bytes image) : element(e), expected(std::move(image)) {}
    Element* element;
    Bytes expected;                 // what its save must give
    OutputPacket* packet = nullptr; // out, if any
    Bytes packet_copy;
};

// Copies the header and the whole packet area, so that a later change to the packet's bytes shows
// against the copy.
Bytes copy_of(OutputPacket* packet) {
    const uint8_t* bytes = qelt_bin_bytes(packet);
    return Bytes(bytes, bytes + kPacketHeaderSize + kPacketAreaSize);
}

// Saves each element except the acted one and compares the image with its model, then compares any
// packet it holds out with the copy taken earlier. With acted null, all elements are compared. The
// caller must have updated the models first.
void expect_undisturbed(CheckContext& context, CheckHost& host, const std::vector<Tracked>& elements, const Element* acted,
                        const std::string& after) {
    for (size_t i = 0; i < elements.size(); ++i) {
        const Tracked& t = elements[i];
        if (t.element == acted) continue;
        const std::string problem = first_image_difference(host.save(*t.element), t.expected);
        context.expect(problem.empty(), after + ": element " + std::to_string(i) + ", not acted on, changed: " + problem);
        if (t.packet)
            context.expect(copy_of(t.packet) == t.packet_copy,
                           after + ": the packet element " + std::to_string(i) + " holds out changed");
    }
}

// The controller index is overwritten with one from 0 to kControllerCount - 1, whatever the random
// image held there.
Bytes record_for_panel(CheckContext& context) {
    Bytes image = reference_save(random_image(context, true));
    set_image_value(image, "controller_index", 0, context.random(kControllerCount));
    return image;
}

// What an operation of a sequence did: its step is done, it found nothing to
// do, or the check cannot go on (a refused create, already its failure).
enum class Outcome { done, nothing, stop };

// Refers to the locals of check_several_elements, so operations change its element table directly;
// the counts become the figures at its end.
struct SeveralElements {
    CheckContext& context;
    CheckHost& host;
    HostFrame& frame;
    std::vector<Tracked>& elements;
    PanelControls& controls;
    int edits = 0, loads = 0, packets = 0, deletes = 0;
};

using SeveralElementOperation = WeightedOperation<Outcome (*)(SeveralElements& s, size_t i, std::string& what)>;

// The result of the edit is not judged here: what the element saves afterwards becomes its new
// model. The test lies in the comparison that follows, where the other elements must be as they
// were.
Outcome edit_in_panel(SeveralElements& s, size_t i, std::string& what) {
    Tracked& t = s.elements[i];
    // Selected first, because the elements share the controls of one window and the action should
    // reach this one.
    s.host.host().select(t.element);
    PanelAction action;
    random_user_action(s.context, s.controls, action);
    t.expected = s.host.save(*t.element);
    what = "edit element " + std::to_string(i) + ": " + action.label;
    ++s.edits;
    return Outcome::done;
}

// The image loaded is itself the model, without a save in between, so a later comparison made
// while another element is acted on also tests that this load was kept.
Outcome load_one(SeveralElements& s, size_t i, std::string& what) {
    Tracked& t = s.elements[i];
    t.expected = record_for_panel(s.context);
    s.host.load(*t.element, t.expected);
    what = "load element " + std::to_string(i);
    ++s.loads;
    return Outcome::done;
}

// Takes the element's packet and holds it out, or gives back the one it holds.
Outcome take_or_release_packet(SeveralElements& s, size_t i, std::string& what) {
    Tracked& t = s.elements[i];
    // A held packet turns the operation into a release, so an element has at most one packet out
    // at a time.
    if (t.packet) {
        s.context.plugin().release_bin_data(&t.element->host);
        t.packet = nullptr;
        what = "release element " + std::to_string(i) + "'s packet";
        return Outcome::done;
    }
    uint32_t flags = 0, controller = 0;
    int32_t code = 0;
    const int32_t status = s.context.plugin().get_bin_value(&t.element->host, &flags, &t.packet, &controller, &code);
    if (!s.context.expect(status == VAXO_OK,
                          "element " + std::to_string(i) + ": vaxo_get_bin_value returned " + std::to_string(status))) {
        // Cleared on a refusal, so that nothing later compares or releases a packet that was not
        // given.
        t.packet = nullptr;
        return Outcome::done;
    }
    // Copied at once: this is the state later operations on other elements must leave alone.
    t.packet_copy = copy_of(t.packet);
    // The packet is checked against the model, not against a new save, so it has to agree with the
    // record as last loaded or edited.
    const std::string problem = check_packet(t.expected, t.packet_copy);
    s.context.expect(problem.empty(), "element " + std::to_string(i) + "'s packet, with " +
                                          std::to_string(s.elements.size()) + " elements alive: " + problem);
    what = "take element " + std::to_string(i) + "'s packet";
    ++s.packets;
    return Outcome::done;
}

Outcome delete_and_create(SeveralElements& s, size_t i, std::string& what) {
    Tracked& t = s.elements[i];
    // From here until the slot is refilled its element pointer is dead. If the create is refused,
    // the stop outcome makes the caller return without touching the table again.
    s.host.host().delete_element(t.element);  // releases its packet first
    Element* fresh = s.host.create(s.frame.host_window());
    if (!fresh) return Outcome::stop;
    // Replacing the whole entry also sets packet back to null. The slot keeps its index, so the
    // caller can still use i.
    t = Tracked(fresh, record_for_panel(s.context));
    s.host.load(*fresh, t.expected);
    what = "delete element " + std::to_string(i) + " and create another";
    ++s.deletes;
    return Outcome::done;
}

// Equal weights: each operation is drawn one time in four on average.
const SeveralElementOperation kSeveralElementOperations[] = {
    {"edit in the panel", 1, edit_in_panel},
    {"load", 1, load_one},
    {"take or release the packet", 1, take_or_release_packet},
    {"delete and create another", 1, delete_and_create},
};

// Operations here may lengthen or shorten the element list, so they report the element they acted
// on through a pointer, not an index.
struct Lifecycle {
    CheckContext& context;
    CheckHost& host;
    HostFrame& frame;
    std::vector<Tracked>& elements;
};

using LifecycleOperation =
    WeightedOperation<Outcome (*)(Lifecycle& l, size_t i, std::string& what, const Element*& acted)>;

Outcome create_one(Lifecycle& l, size_t, std::string& what, const Element*& acted) {
    // Two creates in three get the host window; the others have no panel parent.
    const bool with_window = l.context.random(3) != 0;
    Element* element = l.host.create(with_window ? l.frame.host_window() : nullptr);
    if (!element) return Outcome::stop;
    // The first save after the create is taken as the model, so later steps are measured against
    // the element's own starting image.
    l.elements.emplace_back(element, l.host.save(*element));
    acted = element;
    what = with_window ? "create an element into the host window" : "create an element without a window";
    return Outcome::done;
}

Outcome select_one(Lifecycle& l, size_t i, std::string& what, const Element*& acted) {
    const uint32_t flags = l.context.random(2) ? VAXO_SELECT_CONTROLLER_LOCKED : 0;
    // Three selections in four pass VAXO_SELECTED, the rest 0. The export is called directly
    // because the flags and the selected value are drawn here.
    const bool selected = l.context.random(4) != 0;
    l.context.plugin().select(&l.elements[i].element->host, flags, selected ? VAXO_SELECTED : 0);
    // Saved again, so a change the selection makes to this element is accepted, while one in
    // another element fails.
    l.elements[i].expected = l.host.save(*l.elements[i].element);
    acted = l.elements[i].element;
    what = std::string("select element ") + std::to_string(i) + (selected ? "" : " with selected 0");
    return Outcome::done;
}

// Leaves acted null, so the selection may change no element at all. reset_panel and delete_one do
// the same.
Outcome select_none(Lifecycle& l, size_t, std::string& what, const Element*&) {
    l.host.host().select(nullptr);
    what = "select no element";
    return Outcome::done;
}

Outcome reset_panel(Lifecycle& l, size_t, std::string& what, const Element*&) {
    const int32_t status = l.host.host().reset_gui();
    l.context.expect(status == VAXO_RESET_DONE, "vaxo_reset_gui returned " + std::to_string(status) + ", expected 9");
    // Both orders are tried: controls removed after the reset, or left in the window for later
    // steps to meet.
    if (l.context.random(2)) {
        l.frame.destroy_panel_controls();
        what = "reset the panel and remove its controls";
    } else {
        what = "reset the panel, leaving its controls in the window";
    }
    // The controllers are reported again after each reset, before any later step can create or
    // select an element.
    l.host.report_again();
    return Outcome::done;
}

Outcome delete_one(Lifecycle& l, size_t i, std::string& what, const Element*&) {
    l.host.host().delete_element(l.elements[i].element);
    // Later elements move down one place, so their numbers in step labels change from here on.
    l.elements.erase(l.elements.begin() + static_cast<long>(i));
    what = "delete element " + std::to_string(i);
    return Outcome::done;
}

Outcome load_random(Lifecycle& l, size_t i, std::string& what, const Element*& acted) {
    l.elements[i].expected = reference_save(random_image(l.context));
    l.host.load(*l.elements[i].element, l.elements[i].expected);
    acted = l.elements[i].element;
    what = "load element " + std::to_string(i);
    return Outcome::done;
}

// A user action on whatever the window holds: only the bound element may
// change, and only with a refresh callback.
Outcome act_as_user(Lifecycle& l, size_t, std::string& what, const Element*& acted) {
    // Looked up afresh on each call, since creates and resets between steps change what the window
    // holds.
    PanelControls controls = find_controls(l.frame.host_window());
    const int total_before = l.host.total_refreshes();
    PanelAction action;
    // Nothing to act on: the caller neither counts nor reports this step.
    if (!random_user_action(l.context, controls, action)) return Outcome::nothing;
    const int refreshed = l.host.total_refreshes() - total_before;
    l.context.expect(refreshed <= 1, "after " + action.label + ": " + std::to_string(refreshed) + " refresh callbacks");
    for (Tracked& t : l.elements) {
        const Bytes now = l.host.save(*t.element);
        // Which element is bound is not tracked, so the first one found changed is taken as the
        // acted one and its model updated. A second changed element keeps its old model, and the
        // caller's comparison then reports it.
        if (now != t.expected && !acted) {
            acted = t.element;
            t.expected = now;
        }
    }
    what = "user action: " + action.label;
    return Outcome::done;
}

// The first is the one a sequence starts with.
const LifecycleOperation kLifecycleOperations[] = {
    {"create", 2, create_one},      {"select", 1, select_one},       {"select none", 1, select_none},
    {"reset the panel", 1, reset_panel}, {"delete", 1, delete_one}, {"load", 1, load_random},
    {"user action", 2, act_as_user},
};

}  // namespace

// Fills a window with loaded elements, then applies random operations to one slot at a time and
// compares all the others after each. The number of slots stays fixed, since a delete is followed
// by a create in the same slot.
void check_several_elements(CheckContext& context) {
    HostFrame frame;
    CheckHost host(context);
    std::vector<Tracked> elements;
    const int count = context.scaled(16);
    for (int i = 0; i < count; ++i) {
        Element* element = host.create(frame.host_window());
        if (!element) return;
        elements.emplace_back(element, record_for_panel(context));
        host.load(*element, elements.back().expected);
    }
    // Null for the acted element: loading the later ones must not have altered the earlier ones
    // either.
    expect_undisturbed(context, host, elements, nullptr, "creating and loading " + std::to_string(count) + " elements");
    PanelControls controls = find_controls(frame.host_window());

    SeveralElements state{context, host, frame, elements, controls};
    const int operations = context.scaled(300);
    // Stops at the first failure, since later differences could merely follow from it.
    for (int n = 0; n < operations && context.failures() == 0; ++n) {
        const size_t i = context.random(static_cast<uint32_t>(elements.size()));
        std::string what;
        if (draw_operation(context, kSeveralElementOperations).run(state, i, what) == Outcome::stop) return;
        expect_undisturbed(context, host, elements, elements[i].element, what);
        // The image observed is the acted element's model after the operation, which lets two
        // traced runs be compared step by step.
        context.step(what, StepKind::image, hex_of(elements[i].expected.data(), elements[i].expected.size()));
    }
    for (Tracked& t : elements)
        if (t.packet) context.plugin().release_bin_data(&t.element->host);
    context.figure("elements", count);
    context.figure("edits", state.edits);
    context.figure("loads", state.loads);
    context.figure("packets", state.packets);
    context.figure("deletes", state.deletes);
}

// Runs many short random sequences against one host and window, with a fresh element list for
// each. Every sequence ends in the same cleanup, so the next begins without elements or controls.
void check_lifecycle(CheckContext& context) {
    HostFrame frame;
    // A small panel: the orders matter here, not the sections.
    ControllerSet controllers = {{"small", make_controller(0, OUT_DIGITAL8_1 | OUT_ANALOG8_1 | OUT_SERIAL1)}};
    CheckHost host(context, controllers);
    const int sequences = context.scaled(100);
    int operations = 0, builds = 0;
    for (int sequence = 0; sequence < sequences && context.failures() == 0; ++sequence) {
        std::vector<Tracked> elements;
        Lifecycle state{context, host, frame, elements};
        // Gives 4 to 15 steps. A step that finds nothing to do still uses up one of them.
        const int length = 4 + static_cast<int>(context.random(12));
        for (int step = 0; step < length && context.failures() == 0; ++step) {
            std::string what;
            const Element* acted = nullptr;
            const size_t children_before = frame.host_window()->GetChildren().GetCount();
            // Nothing to act on yet: the first step creates.
            const LifecycleOperation& operation =
                elements.empty() ? kLifecycleOperations[0] : draw_operation(context, kLifecycleOperations);
            // Drawn after the operation; changing the order of the draws changes what a given seed
            // produces. With no elements the index is 0, which create_one ignores.
            const size_t i = elements.empty() ? 0 : context.random(static_cast<uint32_t>(elements.size()));
            const Outcome outcome = operation.run(state, i, what, acted);
            if (outcome == Outcome::stop) return;
            if (outcome == Outcome::nothing) continue;
            ++operations;
            // More children than before the step is counted as one panel build, however many
            // controls were added.
            if (frame.host_window()->GetChildren().GetCount() > children_before) ++builds;
            expect_undisturbed(context, host, elements, acted, "sequence " + std::to_string(sequence + 1) + ", " + what);
            context.step(what, StepKind::text, std::to_string(elements.size()) + " elements");
        }
        // Elements go before the panel is reset and its controls destroyed; the controllers are
        // then reported again for the next sequence.
        for (Tracked& t : elements) host.host().delete_element(t.element);
        host.host().reset_gui();
        frame.destroy_panel_controls();
        host.report_again();
    }
    context.figure("sequences", sequences);
    context.figure("operations", operations);
    context.figure("panel_builds", builds);
}
