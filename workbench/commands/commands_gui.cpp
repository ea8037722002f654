// demo and screenshot: the real panel in a host-owned window.
#include <optional>
#include <sstream>
#include <wx/checkbox.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/bitmap.h>

#include "workbench/commands/commands.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/packet_layout.h"
#include "hostside/formats/picture_file.h"
#include "hostside/formats/output_names.h"
#include "hostside/drive/gui_pump.h"
#include "hostside/drive/toolkit_events.h"
#include "workbench/window/panel_frame.h"
#include "workbench/window/panel_probe.h"
#include <vaxo/output_flags.h>
#include "hostside/formats/report.h"
#include "workbench/window/screenshot.h"
#include "workbench/commands/session.h"

namespace {

// The bit the demo clicks: button index 3 of the first 8-bit digital output
// stands for bit 4.
constexpr int kDemoButton = 3;
// Goes with kDemoButton and must change with it: that one picks the button to click, this one
// gives the mask 1u << 4 = 0x10 used to test the occupied bits, the saved image and the packet.
constexpr int kDemoBit = 4;

// The first controller that offers the output and leaves the demo's bit free.
const Controller* demo_controller(const ControllerSet& set) {
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        if (!(c.capability_flags & OUT_DIGITAL8_1)) continue;
        bool occupied = false;
        // An output may stand in several entries, so all of them are looked at. Occupied bits of
        // 0x0F leave bit 4 free; 0x10 or 0xFF rule the controller out.
        for (int i = 0; i < kOccupiedEntries; ++i)
            if (c.occupied_output[i] == OUT_DIGITAL8_1 && (c.occupied_bits[i] & (1u << kDemoBit))) occupied = true;
        // Points into the caller's set, so it holds only as long as that set is neither changed
        // nor destroyed.
        if (!occupied) return &controller;
    }
    return nullptr;
}

// Joins the labels in button order with single spaces, as in "1 1 0 1"; a group without buttons
// gives "".
std::string labels_of(const BitGroupView& group) {
    std::string out;
    for (wxButton* button : group.buttons) out += (out.empty() ? "" : " ") + button->GetLabel().utf8_string();
    return out;
}

// One expectation of the demo: `what` is the text printed for it, and a single `ok` that is false
// makes the exit status 1.
struct Check {
    std::string what;
    bool ok;
};

// What the demo's click did to the panel.
struct DemoClick {
    wxString label;        // the bit group's check box, translated
    bool found = false;    // the group is in the host window
    bool clicked = false;  // its button could be clicked
    std::string before, after;  // the buttons' labels around the click
    // Holds pointers to the panel's own buttons, not copies. demo_checks reads a label through
    // them later, so the panel must still stand by then.
    BitGroupView group;
};

// The element as the host would load it: the first 8-bit digital output
// switched on, addressed to the controller.
std::vector<uint8_t> demo_start_image(int controller_index) {
    DecodedImage start = default_image();
    // Assigns the whole flags value instead of adding a bit, so no other output of the default
    // image stays switched on.
    find_field(start, "output_flags")->values[0] = OUT_DIGITAL8_1;
    find_field(start, "controller_index")->values[0] = controller_index;
    return encode_image(start);
}

// Finds the group by its visible label, then reads the labels, clicks, and reads them again. The
// element must already be selected and the window shown, since the search goes through the
// controls in the host window.
DemoClick click_demo_bit(PanelFrame& window, Session& session) {
    DemoClick click;
    // The number goes in by replacement: a translation is never used as a format.
    click.label = session.translator.translate("Digital %d (8 Bit)");
    // The false replaces only the first "%d": untranslated, the label becomes "Digital 1 (8 Bit)".
    // It has to match the check box's text exactly as the panel shows it, so translator and panel
    // must use the same language.
    click.label.Replace("%d", "1", false);
    click.found = find_bit_group(window.host_window(), click.label, click.group);
    // Index 3 needs at least four buttons. With fewer, `clicked` stays false and both label
    // strings stay empty.
    if (click.found && static_cast<int>(click.group.buttons.size()) > kDemoButton) {
        click.before = labels_of(click.group);
        click_button(click.group.buttons[kDemoButton]);
        // Lets the events that follow the click be handled before the labels are read again;
        // without it `after` could still show the old state.
        pump_events(100);
        click.after = labels_of(click.group);
        click.clicked = true;
    }
    return click;
}

// Element `index` of the named field, or null when the field or element is missing.
const int64_t* image_value(DecodedImage& image, const char* name, size_t index) {
    // The pointer leads into `image` and is good only while that image lives unchanged.
    DecodedField* field = find_field(image, name);
    return field && index < field->values.size() ? &field->values[index] : nullptr;
}

// The first field of that name decides: an index past its values gives null, and no later field is
// tried. Names are compared as std::string, by their characters and not by address.
const uint32_t* packet_value(const std::vector<PacketField>& fields, const char* name, size_t index) {
    for (const PacketField& field : fields)
        if (std::string(field.layout->name) == name) return index < field.values.size() ? &field.values[index] : nullptr;
    return nullptr;
}

// After the click: the button, one refresh, and the bit in the saved image and
// in the packet, each read by its field's name.
std::vector<Check> demo_checks(const DemoClick& click, int refreshes, const std::vector<uint8_t>& saved,
                               const PacketRun& run) {
    // Without a click there is nothing to judge, and the empty list contains no failure. Callers
    // must therefore look at `clicked` as well.
    if (!click.clicked) return {};
    const uint32_t bit = 1u << kDemoBit;
    DecodedImage image;
    // An image of the wrong size is not decoded; its problem shows up in the checks on the image's
    // fields.
    if (check_image_size(saved).empty()) image = decode_image(saved);
    const std::vector<PacketField> packet = decode_packet(run.block);
    // Three results: set, clear, or nullopt when the value is missing. nullopt equals neither true
    // nor false, so a missing field fails its check whichever way the bit was expected. A value of
    // 0xEF gives 0xEF & 0x10 = 0, so false; 0xFF gives true.
    auto image_bit = [&](const char* name) {
        const int64_t* value = image_value(image, name, 0);
        return value ? std::optional<bool>((*value & bit) != 0) : std::nullopt;
    };
    auto packet_bit = [&](const char* name) {
        const uint32_t* value = packet_value(packet, name, 0);
        return value ? std::optional<bool>((*value & bit) != 0) : std::nullopt;
    };
    // A clear value bit alone could also mean the output leaves the bit untouched, so the mask bit
    // is checked with it: mask 0x10 with value 0x00 drives bit 4 to 0. The texts spell out button
    // 4 and bit 4 and do not follow the constants.
    return {
        {"button 4 reads \"0\" after the click", click.group.buttons[kDemoButton]->GetLabel() == "0"},
        {"the refresh callback ran once", refreshes == 1},
        {"saved image digital8_value[0] has bit 4 clear", image_bit("digital8_value") == false},
        {"saved image digital8_mask[0] has bit 4 set", image_bit("digital8_mask") == true},
        {"packet digital8_value[0] (value AND mask) has bit 4 clear", packet_bit("digital8_value") == false},
        {"packet digital8_mask[0] has bit 4 set", packet_bit("digital8_mask") == true},
    };
}

// Everything the demo saw, for both output formats.
struct DemoRun {
    // Only the element type is known at the start; command_demo fills in the rest step by step.
    explicit DemoRun(ElementType element_type) : type(std::move(element_type)) {}
    ElementType type;
    // Not owned: it points at the host's set, so the session must outlive this run.
    const ControllerSet* controllers = nullptr;
    int controller_index = 0;
    DemoClick click;
    int refreshes = 0;
    std::vector<uint8_t> saved;
    PacketRun packet;
    std::vector<Check> checks;
    std::string screenshot;  // empty: none written
    std::string screenshot_error;
};

void write_demo_json(const DemoRun& run, std::ostream& out) {
    Json json_checks = Json::array();
    for (const Check& check : run.checks) json_checks.push_back({{"what", check.what}, {"ok", check.ok}});
    const ElementType& type = run.type;
    // Only the large icon is reported, as width x height such as "32x32", or "none" when there is
    // none.
    const std::string icon = type.large_icon ? std::to_string(type.large_icon->GetWidth()) + "x" +
                                                   std::to_string(type.large_icon->GetHeight())
                                             : std::string("none");
    // Without a click the labels are empty strings and `checks` is an empty array, so `clicked`
    // tells a reader why. `screenshot` is empty when none was written; the reason then goes to
    // standard error only.
    out << json_document({
        {"element_type", {{"name", type.name}, {"description", type.description}, {"large_icon", icon}}},
        {"controllers", controllers_json(*run.controllers)},
        {"controller_index", run.controller_index},
        {"panel_found", run.click.found},
        {"clicked", run.click.clicked},
        {"labels_before", run.click.before},
        {"labels_after", run.click.after},
        {"refreshes", run.refreshes},
        {"saved_image", image_json(decode_image(run.saved), run.saved)},
        {"packet", packet_json(run.packet)},
        {"checks", json_checks},
        {"screenshot", run.screenshot},
    });
}

void write_demo_text(const DemoRun& run, std::ostream& out) {
    const ElementType& type = run.type;
    const DemoClick& click = run.click;
    out << "== Element type\n" << type.name << ": " << type.description << "\n";
    // The line needs both icons; with either one missing it is left out.
    if (type.large_icon && type.small_icon)
        out << "icons " << type.large_icon->GetWidth() << "x" << type.large_icon->GetHeight() << " and "
            << type.small_icon->GetWidth() << "x" << type.small_icon->GetHeight() << "\n";
    out << "\n== Controllers reported\n" << format_controllers(*run.controllers);
    // Shown counted from 1 with the raw index beside it: index 0 reads as Scanner Controller 1.
    out << "\n== The element\nloaded a version 7 image with OUT_DIGITAL8_1 on, addressed to Scanner Controller "
        << run.controller_index + 1 << " (index " << run.controller_index << ")\n";
    out << "\n== The click\n";
    if (!click.found) {
        out << "no panel controls found in the host window: no check box \"" << click.label.utf8_string()
            << "\" with bit buttons below it (is the plug-in's panel built?)\n";
    } else {
        out << "\"" << click.label.utf8_string() << "\" bit buttons before: " << click.before << "\n"
            << "clicked button 4 (index " << kDemoButton << ", bit " << kDemoBit << ")\n"
            << "\"" << click.label.utf8_string() << "\" bit buttons after:  " << click.after << "\n"
            << "refresh callback calls: " << run.refreshes << "\n";
    }
    out << "\n== Saved image (vaxo_get_save_data)\n" << hex_dump(run.saved)
        << format_image(decode_image(run.saved), run.saved);
    out << "\n== Output packet (vaxo_get_bin_value, then vaxo_release_bin_data)\n"
        << format_packet(run.packet) << hex_dump(run.packet.block);
    out << "\n== Checks\n";
    for (const Check& check : run.checks) out << (check.ok ? "ok    " : "FAIL  ") << check.what << "\n";
    // The list of checks is empty in this case, so this is the one FAIL line that explains the
    // exit status.
    if (!click.clicked) out << "FAIL  the click could not be delivered\n";
    out << "\n== Screenshot\n" << (run.screenshot.empty() ? run.screenshot_error : "wrote " + run.screenshot) << "\n";
}

}  // namespace

int command_demo(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string screenshot = options.screenshot_file.empty() ? "vaxo-demo.png" : options.screenshot_file;
    std::string error;
    // Done first, so a path that cannot be written fails before any window or plug-in is opened.
    if (!check_picture_path(screenshot, error)) return fail(err, error);
    // Declared before the session and so destroyed after it: the host window that the element was
    // created in still stands while the session is taken down.
    PanelFrame window("vaxo-workbench demo");
    Session session;
    if (!open_session(options, session, error)) return fail(err, error);
    PluginHost& host = *session.host;
    DemoRun run(host.element_type());
    // Set before the element exists, so refreshes from loading and selecting count too. The check
    // wants exactly one in total, which means the click must be the only cause.
    host.on_refresh = [&](Element&) { ++run.refreshes; };

    run.controllers = &host.controllers();
    const Controller* controller = demo_controller(host.controllers());
    if (!controller)
        return fail(err, "no controller of the set offers OUT_DIGITAL8_1 with bit 4 free; the demo needs one");
    // The controller's own index from its config, which need not be its position in the set.
    run.controller_index = controller->config.controller_index;

    int32_t status = 0;
    Element* element = host.create_element("demo", window.host_window(), status);
    if (!element) return fail(err, "vaxo_create_instance failed with status " + std::to_string(status));
    // Loaded, selected and shown in this order before the click, so that the click meets a panel
    // for the start image.
    host.load(*element, demo_start_image(run.controller_index));
    host.select(element);
    window.fit_and_show();

    run.click = click_demo_bit(window, session);
    // Saving and running come after the click, so that image and packet both carry its effect.
    run.saved = host.save(*element);
    run.packet = host.run(*element);
    // A failed picture does not stop the demo: the report is still written, and the failure counts
    // in the exit status.
    const bool shot = save_window_picture(window.frame(), screenshot, run.screenshot_error);
    if (shot) run.screenshot = screenshot;
    // Uses the refresh count as it stands now, so a refresh during saving or running would fail
    // the check as well.
    run.checks = demo_checks(run.click, run.refreshes, run.saved, run.packet);

    if (options.json) write_demo_json(run, out);
    else write_demo_text(run, out);
    if (!shot) err << "vaxo-workbench: " << run.screenshot_error << "\n";
    // Starts from `clicked` and not from true, because without a click the loop has no checks to
    // go through and would leave true standing.
    bool all_ok = run.click.clicked;
    for (const Check& check : run.checks) all_ok = all_ok && check.ok;
    return all_ok && shot ? 0 : 1;
}

int command_screenshot(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& path = options.args[0];
    std::vector<uint8_t> image;
    std::string error;
    if (!check_picture_path(path, error)) return fail(err, error);
    // Read before the window is built, so a bad file fails early. Without an image file `image`
    // stays empty, the load further down is skipped, and the picture shows the element as it was
    // created.
    if (!options.image_file.empty() && !read_image_file(options.image_file, image, error)) return fail(err, error);
    PanelFrame window("vaxo-workbench");
    Session session;
    if (!open_session(options, session, error)) return fail(err, error);
    int32_t status = 0;
    Element* element = session.host->create_element("screenshot", window.host_window(), status);
    if (!element) return fail(err, "vaxo_create_instance failed with status " + std::to_string(status));
    if (!image.empty()) session.host->load(*element, image);
    session.host->select(element);
    window.fit_and_show();
    // Only a warning: the picture is still taken, and the exit status can still be 0.
    if (window.host_window()->GetChildren().empty())
        err << "vaxo-workbench: warning: the plug-in built no panel controls\n";
    if (!save_window_picture(window.frame(), path, error)) return fail(err, error);
    const wxSize size = window.frame()->GetClientSize();
    out << "wrote " << path << " (" << size.x << "x" << size.y << ")\n";
    return 0;
}
