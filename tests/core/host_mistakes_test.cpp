// Host behaviour the plug-in does not ask for, but must survive without losing
// stored data: a disabled host window while an element is shown, and a host
// window destroyed without vaxo_reset_gui (the sanitizer build shows a use
// after free where the panel keeps pointers to its freed controls).
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "hostside/drive/toolkit_events.h"
#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include "tests/core/plugin_fixture.h"

namespace {

class HostMistakesTest : public HostFrameTest {
protected:
    void report(uint32_t capabilities) {
        const ControllerConfig config = make_controller(0, capabilities);
        plugin().set_config_info(&config);
    }
};

wxCheckBox* first_check_box(wxWindow* window) {
    for (wxWindow* child : window->GetChildren())
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) return box;
    return nullptr;
}

TEST_F(HostMistakesTest, ADisabledHostWindowKeepsEveryBitMask) {
    report(OUT_DIGITAL8_1 | OUT_DIGITAL32);
    HostElement element(new wxPanel(frame_));
    Bytes image = blank_image(7);
    put_be32(image, 4, OUT_DIGITAL8_1 | OUT_DIGITAL32);
    image[30] = 0x5A;  // digital-8 value and mask
    image[32] = 0xFF;
    put_be32(image, 52, 0x12345678);  // digital-32 value and mask
    put_be32(image, 56, 0xFFFFFFFF);
    ASSERT_EQ(element.load(image), 1);
    plugin().select(element.host(), 0, VAXO_SELECTED);
    const Bytes shown = element.save();
    ASSERT_EQ(shown, image) << "an enabled window shows the element as stored";

    frame_->Disable();  // a modal dialog or a running job
    plugin().select(element.host(), 0, VAXO_SELECTED);
    EXPECT_EQ(element.save(), image);
    frame_->Enable();
    plugin().select(element.host(), 0, VAXO_SELECTED);
    EXPECT_EQ(element.save(), image);
}

TEST_F(HostMistakesTest, AHostWindowDestroyedWithoutResetIsReplacedByTheNextSelection) {
    report(OUT_DIGITAL32);
    wxPanel* first_window = new wxPanel(frame_);
    HostElement a(first_window);
    plugin().select(a.host(), 0, VAXO_SELECTED);
    ASSERT_FALSE(first_window->GetChildren().empty());

    first_window->Destroy();  // no vaxo_reset_gui before
    wxPanel* second_window = new wxPanel(frame_);
    a.host()->parent_window = second_window;  // the host shows A in a new window
    plugin().select(a.host(), 0, VAXO_SELECTED);
    EXPECT_FALSE(second_window->GetChildren().empty()) << "a fresh panel";

    wxCheckBox* box = first_check_box(second_window);
    ASSERT_NE(box, nullptr);
    tick_check_box(box, true);
    EXPECT_EQ(get_be32(a.save().data() + 4) & OUT_DIGITAL32, OUT_DIGITAL32) << "the new panel edits the element";
}

}  // namespace
