// The workbench reads images and packets from its own tables; these checks
// hold its reading against what the plug-in writes, in both directions.
#include "tests/workbench/workbench_fixture.h"

#include <sstream>

#include <vaxo/output_flags.h>
#include "workbench/commands/commands.h"
#include "workbench/commands/session.h"

namespace {

// Nothing is loaded before the save, so the bytes show only the plug-in's own defaults; a default
// changed on one side alone fails here.
TEST(PluginAgreement, FreshElementSavesAsTheWorkbenchsDefaultImage) {
    Session session;
    std::string error;
    ASSERT_TRUE(open_session(options_for("packet"), session, error)) << error;
    int32_t status = 0;
    Element* element = session.host->create_element("fresh", nullptr, status);
    ASSERT_NE(element, nullptr) << status;
    EXPECT_EQ(session.host->save(*element), encode_image(default_image()));
}

TEST(PluginAgreement, EveryFieldLoadedFromOurImageComesBackUnchanged) {
    Session session;
    std::string error;
    ASSERT_TRUE(open_session(options_for("packet"), session, error)) << error;
    int32_t status = 0;
    Element* element = session.host->create_element("e", nullptr, status);
    ASSERT_NE(element, nullptr);
    // Every numeric element a distinct value, texts of full length.
    DecodedImage image = default_image();
    int64_t next = 1;
    for (DecodedField& field : image.fields) {
        if (field.layout->kind == FieldKind::text) {
            // Index 11 of "serial_text1" is its digit, so that text is filled with 'a' and one
            // with another digit with 'b'. Texts that changed places would show.
            field.text = std::string(200, field.layout->name[11] == '1' ? 'a' : 'b');
            continue;
        }
        // The multiplier is odd, so the low bits differ from one value to the next even in narrow
        // fields: for one byte the first two values are 0xB1 and 0x62. The shift needs a width
        // below 8 bytes.
        for (int64_t& value : field.values) value = (next++ * 0x9E3779B1ull) & ((1ull << (8 * field.layout->width)) - 1);
    }
    // Has to follow the loop, which would overwrite it with a generated value.
    find_field(image, "controller_index")->values[0] = 7;
    const Bytes bytes = encode_image(image);
    session.host->load(*element, bytes);
    EXPECT_EQ(session.host->save(*element), bytes);
}

TEST(PluginAgreement, InProcessPacketCommandReportsTheDigitalMaskRule) {
    ScratchDir dir;
    const std::string path = dir.write("d.img", make_image(7, {{"digital32_value", 0, 0xFFFFFFFF},
                                                               {"digital32_mask", 0, 0x0000FFFF},
                                                               {"digital16_value", 1, 0xFFFF},
                                                               {"digital16_mask", 1, 0x00F0}}));
    Options options = options_for("packet", {path});
    options.json = true;
    std::ostringstream out, err;
    ASSERT_EQ(run_command(options, out, err), 0) << err.str();
    const nlohmann::json packet = nlohmann::json::parse(out.str()).at("packet");
    // Compares the whole JSON object, so an added or missing key fails too. The 32-bit value is
    // reported whole, with its mask left to a field of its own.
    EXPECT_EQ(json_field(packet, "digital32_value"), (nlohmann::json{{"name", "digital32_value"}, {"offset", 80}, {"value", 4294967295u}}));
    EXPECT_EQ(json_field(packet, "digital32_mask").at("value"), 65535);
    // The 16-bit value is reported already masked: 0xFFFF & 0x00F0 = 0x00F0 = 240.
    EXPECT_EQ(json_field(packet, "digital16_value").at("value"), nlohmann::json::array({0, 240}));
}

}  // namespace
