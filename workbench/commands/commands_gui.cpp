// demo and screenshot: the real panel in a host-owned window.
#include <sstream>
#include <wx/checkbox.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/bitmap.h>

#include "workbench/commands/commands.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/picture_file.h"
#include "hostside/formats/output_names.h"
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
constexpr int kDemoBit = 4;

// The first controller that offers the output and leaves the demo's bit free.
const Controller* demo_controller(const ControllerSet& set) {
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        if (!(c.capability_flags & OUT_DIGITAL8_1)) continue;
        bool occupied = false;
        for (int i = 0; i < kOccupiedEntries; ++i)
            if (c.occupied_output[i] == OUT_DIGITAL8_1 && (c.occupied_bits[i] & (1u << kDemoBit))) occupied = true;
        if (!occupied) return &controller;
    }
    return nullptr;
}

std::string labels_of(const BitGroupView& group) {
    std::string out;
    for (wxButton* button : group.buttons) out += (out.empty() ? "" : " ") + button->GetLabel().utf8_string();
    return out;
}

struct Check {
    std::string what;
    bool ok;
};

}  // namespace

int command_demo(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string screenshot = options.screenshot_file.empty() ? "vaxo-demo.png" : options.screenshot_file;
    std::string error;
    if (!check_picture_path(screenshot, error)) return fail(err, error);
    PanelFrame window("vaxo-workbench demo");
    Session session;
    if (!open_session(options, session, error)) return fail(err, error);
    PluginHost& host = *session.host;
    int refreshes = 0;
    host.on_refresh = [&](Element&) { ++refreshes; };

    const ElementType type = host.element_type();
    const Controller* controller = demo_controller(host.controllers());
    if (!controller)
        return fail(err, "no controller of the set offers OUT_DIGITAL8_1 with bit 4 free; the demo needs one");
    const int index = controller->config.controller_index;

    // The element as the host would load it: the first 8-bit digital output
    // switched on, addressed to that controller.
    DecodedImage start = default_image();
    find_field(start, "output_flags")->values[0] = OUT_DIGITAL8_1;
    find_field(start, "controller_index")->values[0] = index;
    const std::vector<uint8_t> start_image = encode_image(start);

    int32_t status = 0;
    Element* element = host.create_element("demo", window.host_window(), status);
    if (!element) return fail(err, "vaxo_create_instance failed with status " + std::to_string(status));
    host.load(*element, start_image);
    host.select(element);
    window.fit_and_show();

    // The number goes in by replacement: a translation is never used as a format.
    wxString label = session.translator.translate("Digital %d (8 Bit)");
    label.Replace("%d", "1", false);
    BitGroupView group;
    const bool found = find_bit_group(window.host_window(), label, group);
    std::string before, after;
    bool clicked = false;
    if (found && static_cast<int>(group.buttons.size()) > kDemoButton) {
        before = labels_of(group);
        click_button(group.buttons[kDemoButton]);
        pump_events(100);
        after = labels_of(group);
        clicked = true;
    }
    const std::vector<uint8_t> saved = host.save(*element);
    const PacketRun run = host.run(*element);

    std::string shot_error;
    const bool shot = save_window_picture(window.frame(), screenshot, shot_error);

    const uint8_t mask_bit = 1u << kDemoBit;
    std::vector<Check> checks;
    if (clicked) {
        checks = {
            {"button 4 reads \"0\" after the click", group.buttons[kDemoButton]->GetLabel() == "0"},
            {"the refresh callback ran once", refreshes == 1},
            {"image byte 30 (digital8_value[0]) has bit 4 clear", saved.size() > 32 && !(saved[30] & mask_bit)},
            {"image byte 32 (digital8_mask[0]) has bit 4 set", saved.size() > 32 && (saved[32] & mask_bit)},
            {"packet data byte 6 (value AND mask) has bit 4 clear",
             run.block.size() > 40 && !(run.block[kPacketHeaderSize + 6] & mask_bit)},
            {"packet data byte 8 (mask) has bit 4 set",
             run.block.size() > 40 && (run.block[kPacketHeaderSize + 8] & mask_bit)},
        };
    }
    bool all_ok = clicked;
    for (const Check& check : checks) all_ok = all_ok && check.ok;

    const DecodedImage decoded = decode_image(saved);
    if (options.json) {
        Json json_checks = Json::array();
        for (const Check& check : checks) json_checks.push_back({{"what", check.what}, {"ok", check.ok}});
        const std::string icon = type.large_icon ? std::to_string(type.large_icon->GetWidth()) + "x" +
                                                       std::to_string(type.large_icon->GetHeight())
                                                 : std::string("none");
        out << json_document({
            {"element_type", {{"name", type.name}, {"description", type.description}, {"large_icon", icon}}},
            {"controllers", controllers_json(host.controllers())},
            {"controller_index", index},
            {"panel_found", found},
            {"clicked", clicked},
            {"labels_before", before},
            {"labels_after", after},
            {"refreshes", refreshes},
            {"saved_image", image_json(decoded, saved)},
            {"packet", packet_json(run)},
            {"checks", json_checks},
            {"screenshot", shot ? screenshot : std::string()},
        });
    } else {
        out << "== Element type\n" << type.name << ": " << type.description << "\n";
        if (type.large_icon && type.small_icon)
            out << "icons " << type.large_icon->GetWidth() << "x" << type.large_icon->GetHeight() << " and "
                << type.small_icon->GetWidth() << "x" << type.small_icon->GetHeight() << "\n";
        out << "\n== Controllers reported\n" << format_controllers(host.controllers());
        out << "\n== The element\nloaded a version 7 image with OUT_DIGITAL8_1 on, addressed to Scanner Controller "
            << index + 1 << " (index " << index << ")\n";
        out << "\n== The click\n";
        if (!found) {
            out << "no panel controls found in the host window: no check box \"" << label.utf8_string()
                << "\" with bit buttons below it (is the plug-in's panel built?)\n";
        } else {
            out << "\"" << label.utf8_string() << "\" bit buttons before: " << before << "\n"
                << "clicked button 4 (index " << kDemoButton << ", bit " << kDemoBit << ")\n"
                << "\"" << label.utf8_string() << "\" bit buttons after:  " << after << "\n"
                << "refresh callback calls: " << refreshes << "\n";
        }
        out << "\n== Saved image (vaxo_get_save_data)\n" << hex_dump(saved) << format_image(decoded, saved);
        out << "\n== Output packet (vaxo_get_bin_value, then vaxo_release_bin_data)\n"
            << format_packet(run) << hex_dump(run.block);
        out << "\n== Checks\n";
        for (const Check& check : checks) out << (check.ok ? "ok    " : "FAIL  ") << check.what << "\n";
        if (!clicked) out << "FAIL  the click could not be delivered\n";
        out << "\n== Screenshot\n" << (shot ? "wrote " + screenshot : shot_error) << "\n";
    }
    if (!shot) err << "vaxo-workbench: " << shot_error << "\n";
    return all_ok && shot ? 0 : 1;
}

int command_screenshot(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& path = options.args[0];
    std::vector<uint8_t> image;
    std::string error;
    if (!check_picture_path(path, error)) return fail(err, error);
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
    if (window.host_window()->GetChildren().empty())
        err << "vaxo-workbench: warning: the plug-in built no panel controls\n";
    if (!save_window_picture(window.frame(), path, error)) return fail(err, error);
    const wxSize size = window.frame()->GetClientSize();
    out << "wrote " << path << " (" << size.x << "x" << size.y << ")\n";
    return 0;
}
