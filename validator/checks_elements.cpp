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

struct Tracked {
    Tracked(Element* e, Bytes image) : element(e), expected(std::move(image)) {}
    Element* element;
    Bytes expected;                 // what its save must give
    OutputPacket* packet = nullptr; // out, if any
    Bytes packet_copy;
};

Bytes copy_of(OutputPacket* packet) {
    const uint8_t* bytes = qelt_bin_bytes(packet);
    return Bytes(bytes, bytes + kPacketHeaderSize + kPacketAreaSize);
}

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

Bytes record_for_panel(CheckContext& context) {
    Bytes image = reference_save(random_image(context, true));
    set_image_value(image, "controller_index", 0, context.random(kControllerCount));
    return image;
}

}  // namespace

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
    expect_undisturbed(context, host, elements, nullptr, "creating and loading " + std::to_string(count) + " elements");
    PanelControls controls = find_controls(frame.host_window());

    const int operations = context.scaled(300);
    int edits = 0, loads = 0, packets = 0, deletes = 0;
    for (int n = 0; n < operations && context.failures() == 0; ++n) {
        const size_t i = context.random(static_cast<uint32_t>(elements.size()));
        Tracked& t = elements[i];
        std::string what;
        switch (context.random(4)) {
            case 0: {  // show it and edit it in the panel
                host.host().select(t.element);
                PanelAction action;
                random_user_action(context, controls, action);
                t.expected = host.save(*t.element);
                what = "edit element " + std::to_string(i) + ": " + action.label;
                ++edits;
                break;
            }
            case 1:
                t.expected = record_for_panel(context);
                host.load(*t.element, t.expected);
                what = "load element " + std::to_string(i);
                ++loads;
                break;
            case 2: {
                if (t.packet) {
                    context.plugin().release_bin_data(&t.element->host);
                    t.packet = nullptr;
                    what = "release element " + std::to_string(i) + "'s packet";
                    break;
                }
                uint32_t flags = 0, controller = 0;
                int32_t code = 0;
                const int32_t status = context.plugin().get_bin_value(&t.element->host, &flags, &t.packet, &controller, &code);
                if (!context.expect(status == VAXO_OK, "element " + std::to_string(i) + ": vaxo_get_bin_value returned " +
                                                     std::to_string(status))) {
                    t.packet = nullptr;
                    break;
                }
                t.packet_copy = copy_of(t.packet);
                const std::string problem = check_packet(t.expected, t.packet_copy);
                context.expect(problem.empty(), "element " + std::to_string(i) + "'s packet, with " +
                                                    std::to_string(elements.size()) + " elements alive: " + problem);
                what = "take element " + std::to_string(i) + "'s packet";
                ++packets;
                break;
            }
            default: {
                host.host().delete_element(t.element);  // releases its packet first
                Element* fresh = host.create(frame.host_window());
                if (!fresh) return;
                t = Tracked(fresh, record_for_panel(context));
                host.load(*fresh, t.expected);
                what = "delete element " + std::to_string(i) + " and create another";
                ++deletes;
                break;
            }
        }
        expect_undisturbed(context, host, elements, t.element, what);
        context.step(what, StepKind::image, hex_of(t.expected.data(), t.expected.size()));
    }
    for (Tracked& t : elements)
        if (t.packet) context.plugin().release_bin_data(&t.element->host);
    context.figure("elements", count);
    context.figure("edits", edits);
    context.figure("loads", loads);
    context.figure("packets", packets);
    context.figure("deletes", deletes);
}

void check_lifecycle(CheckContext& context) {
    HostFrame frame;
    // A small panel: the orders matter here, not the sections.
    ControllerSet controllers = {{"small", make_controller(0, OUT_DIGITAL8_1 | OUT_ANALOG8_1 | OUT_SERIAL1)}};
    CheckHost host(context, controllers);
    const int sequences = context.scaled(100);
    int operations = 0, builds = 0;
    for (int sequence = 0; sequence < sequences && context.failures() == 0; ++sequence) {
        std::vector<Tracked> elements;
        const int length = 4 + static_cast<int>(context.random(12));
        for (int step = 0; step < length && context.failures() == 0; ++step) {
            std::string what;
            const Element* acted = nullptr;
            const size_t children_before = frame.host_window()->GetChildren().GetCount();
            const uint32_t op = elements.empty() ? 0 : context.random(9);
            const size_t i = elements.empty() ? 0 : context.random(static_cast<uint32_t>(elements.size()));
            if (op <= 1) {
                const bool with_window = context.random(3) != 0;
                Element* element = host.create(with_window ? frame.host_window() : nullptr);
                if (!element) return;
                elements.emplace_back(element, host.save(*element));
                acted = element;
                what = with_window ? "create an element into the host window" : "create an element without a window";
            } else if (op == 2) {
                const uint32_t flags = context.random(2) ? VAXO_SELECT_CONTROLLER_LOCKED : 0;
                const bool selected = context.random(4) != 0;
                context.plugin().select(&elements[i].element->host, flags, selected ? 1 : 0);
                elements[i].expected = host.save(*elements[i].element);
                acted = elements[i].element;
                what = std::string("select element ") + std::to_string(i) + (selected ? "" : " with selected 0");
            } else if (op == 3) {
                host.host().select(nullptr);
                what = "select no element";
            } else if (op == 4) {
                const int32_t status = host.host().reset_gui();
                context.expect(status == VAXO_RESET_DONE, "vaxo_reset_gui returned " + std::to_string(status) + ", expected 9");
                if (context.random(2)) {
                    frame.destroy_panel_controls();
                    what = "reset the panel and remove its controls";
                } else {
                    what = "reset the panel, leaving its controls in the window";
                }
                host.report_again();
            } else if (op == 5) {
                host.host().delete_element(elements[i].element);
                elements.erase(elements.begin() + static_cast<long>(i));
                what = "delete element " + std::to_string(i);
            } else if (op == 6) {
                elements[i].expected = reference_save(random_image(context));
                host.load(*elements[i].element, elements[i].expected);
                acted = elements[i].element;
                what = "load element " + std::to_string(i);
            } else {
                // A user action on whatever the window holds: only the bound
                // element may change, and only with a refresh callback.
                PanelControls controls = find_controls(frame.host_window());
                const int total_before = host.total_refreshes();
                PanelAction action;
                if (!random_user_action(context, controls, action)) continue;
                const int refreshed = host.total_refreshes() - total_before;
                context.expect(refreshed <= 1, "after " + action.label + ": " + std::to_string(refreshed) + " refresh callbacks");
                for (Tracked& t : elements) {
                    const Bytes now = host.save(*t.element);
                    if (now != t.expected && !acted) {
                        acted = t.element;
                        t.expected = now;
                    }
                }
                what = "user action: " + action.label;
            }
            ++operations;
            if (frame.host_window()->GetChildren().GetCount() > children_before) ++builds;
            expect_undisturbed(context, host, elements, acted, "sequence " + std::to_string(sequence + 1) + ", " + what);
            context.step(what, StepKind::text, std::to_string(elements.size()) + " elements");
        }
        for (Tracked& t : elements) host.host().delete_element(t.element);
        host.host().reset_gui();
        frame.destroy_panel_controls();
        host.report_again();
    }
    context.figure("sequences", sequences);
    context.figure("operations", operations);
    context.figure("panel_builds", builds);
}
