// inspect, upgrade and packet: no display needed.
#include <wx/string.h>

#include "workbench/commands/commands.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/report.h"
#include "workbench/commands/session.h"
#include "hostside/formats/output_file.h"

namespace {

// A headless element holding `image`: no parent window, so the plug-in
// builds no panel. Null with `error` set when the session or the element
// cannot be had.
Element* loaded_headless_element(const Options& options, const std::vector<uint8_t>& image, Session& session,
                                 std::string& error) {
    // open_session leaves its own message in `error`, so only a refused element needs one worded
    // here.
    if (!open_session(options, session, error)) return nullptr;
    int32_t status = 0;
    Element* element = session.host->create_element("headless", nullptr, status);
    if (!element) {
        error = "the plug-in refused to create an element (status " + std::to_string(status) + ")";
        return nullptr;
    }
    session.host->load(*element, image);
    // The element was made by the host that `session` owns, so the caller has to keep its session
    // alive for as long as it uses the pointer. That is why the session is passed in rather than
    // being a local of this function.
    return element;
}

// Fields the old image held must come out of the upgrade unchanged, and the
// others with their defaults: the workbench's own reading checks the plug-in.
std::vector<std::string> upgrade_differences(const DecodedImage& before, const DecodedImage& after) {
    std::vector<std::string> differences;
    // Fields are paired by position, which needs both images to decode to the same fields in the
    // same order.
    for (size_t i = 0; i < before.fields.size(); ++i) {
        const DecodedField& old_field = before.fields[i];
        const DecodedField& new_field = after.fields[i];
        const std::string name = old_field.layout->name;
        // These two describe the image format itself, so an older image may rightly differ from
        // its upgrade here.
        if (name == "version" || name == "length") continue;
        // What a load makes of a controller index of 9 or more is the plug-in's choice.
        if (name == "controller_index" && old_field.values[0] >= kControllerCount) continue;
        // Numbers and text are both compared, and a field that differs in either is named once.
        if (old_field.values != new_field.values || old_field.text != new_field.text)
            differences.push_back(name);
    }
    return differences;
}

}  // namespace

// Works with the workbench's own decoder alone: no session is opened, so an image can be inspected
// even where the plug-in cannot be loaded.
int command_inspect(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& path = options.args[0];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_image_file(path, bytes, error)) return fail(err, error);
    const DecodedImage image = decode_image(bytes);
    if (options.json) {
        out << json_document({{"file", path}, {"image", image_json(image, bytes)}});
    } else {
        out << path << ": " << format_image(image, bytes);
    }
    return 0;
}

// Passes the image through the plug-in by loading it into an element and saving that element
// again. The result is then held against the original, and the output file is written last, so a
// failure at any earlier step leaves it untouched.
int command_upgrade(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& in = options.args[0];
    const std::string& out_path = options.args[1];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_image_file(in, bytes, error)) return fail(err, error);
    Session session;
    Element* element = loaded_headless_element(options, bytes, session, error);
    if (!element) return fail(err, error);
    const std::vector<uint8_t> upgraded = session.host->save(*element);

    // Decoded from the bytes of the file, not from the element, so that the comparison does not
    // depend on how the plug-in read them.
    const DecodedImage before = decode_image(bytes);
    // The size is settled before `after` is decoded, because upgrade_differences indexes its
    // fields by those of `before`.
    if (check_image_size(upgraded) != "" || upgraded.size() != kImageSize)
        return fail(err, "the plug-in saved " + std::to_string(upgraded.size()) + " bytes instead of 472", 3);
    const DecodedImage after = decode_image(upgraded);
    const std::vector<std::string> differences = upgrade_differences(before, after);
    if (!differences.empty()) {
        // Each name follows a space: differences in fields a and b end the message with "differs
        // in: a b".
        std::string names;
        for (const std::string& name : differences) names += " " + name;
        return fail(err, in + ": the plug-in's version 7 image differs in:" + names + " (nothing written)", 3);
    }
    if (!write_file_atomic(out_path, std::string(upgraded.begin(), upgraded.end()), error)) return fail(err, error);
    if (options.json) {
        out << json_document({{"in", in},
                              {"out", out_path},
                              {"from_version", before.version},
                              {"from_size", bytes.size()},
                              {"size", upgraded.size()}});
    } else {
        out << in << ": version " << before.version << ", " << bytes.size() << " bytes -> " << out_path
            << ": version 7, " << upgraded.size() << " bytes\n";
    }
    return 0;
}

// Has the plug-in build the packet for a stored image and prints what came of it.
int command_packet(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& path = options.args[0];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_image_file(path, bytes, error)) return fail(err, error);
    Session session;
    Element* element = loaded_headless_element(options, bytes, session, error);
    if (!element) return fail(err, error);
    const PacketRun run = session.host->run(*element);
    if (options.json) {
        out << json_document({{"file", path}, {"packet", packet_json(run)}});
    } else {
        out << path << ": " << format_packet(run) << hex_dump(run.block);
    }
    // The report is already out by now, also for a run that failed, so its status and block can be
    // studied; the status only decides what the command returns.
    return run.info.status == VAXO_OK ? 0 : fail(err, path + ": the plug-in built no packet (status " +
                                                   std::to_string(run.info.status) + ")");
}
