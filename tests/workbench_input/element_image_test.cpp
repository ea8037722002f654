// File -> Export element image and Import element image: the raw saved
// image out, and an image of any version in as a new element.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/listbox.h>

#include "tests/workbench_input/window_fixture.h"
#include "hostside/formats/image_file.h"
#include "hostside/formats/image_layout.h"
#include "hostside/host/plugin_host.h"

namespace {

std::vector<uint8_t> version_image(int version, uint32_t output_flags) {
    DecodedImage image = default_image();
    find_field(image, "output_flags")->values[0] = output_flags;
    std::vector<uint8_t> bytes = encode_image(image);
    bytes[0] = static_cast<uint8_t>(version >> 8);
    bytes[1] = static_cast<uint8_t>(version);
    bytes.resize(minimum_image_length(version));
    return bytes;
}

TEST_F(WindowTest, ExportWritesTheSavedImageAndImportOfAnOldVersionAddsAnElement) {
    open();
    frame_->new_element();
    const std::string out = scratch("exported.vxel");
    std::string error;
    ASSERT_TRUE(frame_->export_image(out, error)) << error;
    std::vector<uint8_t> written;
    ASSERT_TRUE(read_image_file(out, written, error)) << error;
    EXPECT_EQ(written, frame_->host().save(*frame_->host().selected()));

    // A version 3 image: no serial texts yet, so the element gets the defaults.
    const std::string old = scratch("old.vxel");
    ASSERT_TRUE(write_image_file(old, version_image(3, 1u << 13), error)) << error;
    Element* imported = frame_->import_image(old, error);
    ASSERT_NE(imported, nullptr) << error;
    EXPECT_EQ(frame_->element_list()->GetCount(), 2u);
    EXPECT_EQ(frame_->host().selected(), imported);
    EXPECT_TRUE(frame_->element_list()->GetString(1).EndsWith("old"));
    DecodedImage loaded = decode_image(frame_->host().save(*imported));
    EXPECT_EQ(loaded.version, 7);
    EXPECT_EQ(find_field(loaded, "output_flags")->values[0], 1 << 13);
    EXPECT_EQ(find_field(loaded, "serial_text1")->text, "[CR][LF]");
    EXPECT_TRUE(frame_->has_unsaved_changes());

    // Too short for its version: refused, named, and nothing is added.
    std::vector<uint8_t> cut = version_image(7, 0);
    cut.resize(100);
    const std::string damaged = scratch("cut.vxel");
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), cut.size());
    EXPECT_EQ(frame_->import_image(damaged, error), nullptr);
    EXPECT_NE(error.find(damaged), std::string::npos) << error;
    EXPECT_EQ(frame_->element_list()->GetCount(), 2u);
    for (const std::string& path : {out, old, damaged}) std::remove(path.c_str());
}

// The File menu by keyboard, as a user without a mouse reaches it: Alt+F,
// then the item's mnemonic; the file dialog's answer is scripted.
TEST_F(WindowTest, FileMenuExportsAndImportsThroughTheFileDialog) {
    open();
    frame_->new_element();
    const std::string path = scratch("menu.vxel");
    struct Step {
        int mnemonic;
        const char* dialog;
        size_t elements_after;
    };
    for (const Step& step : {Step{'e', "Export element image", 1}, Step{'i', "Import element image", 2}}) {
        SCOPED_TRACE(step.dialog);
        file_questions.clear();
        file_answers = {wxString::FromUTF8(path)};
        frame_->Raise();
        frame_->element_list()->SetFocus();
        pump_until([&] { return wxWindow::FindFocus() == frame_->element_list(); }, 500);
        simulate_key('f', wxMOD_ALT);
        pump_until(nullptr, 200);
        simulate_key(step.mnemonic);
        ASSERT_TRUE(pump_until([&] { return !file_questions.empty(); })) << "the menu item was not reached";
        EXPECT_EQ(file_questions[0], step.dialog);
        ASSERT_TRUE(pump_until([&] { return frame_->element_list()->GetCount() == step.elements_after; }));
        EXPECT_TRUE(errors.empty()) << errors[0];
    }
    const auto& elements = frame_->host().elements();
    EXPECT_EQ(frame_->host().save(*elements[1]), frame_->host().save(*elements[0]));
    std::remove(path.c_str());
}

}  // namespace
