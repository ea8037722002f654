// Elements and the panel controller through the exports: creation with and
// without a host window, the template, deletion of the bound element, resets,
// and the refresh callback.
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <string>
#include <vector>

#include "hostside/drive/toolkit_events.h"
#include "tests/core/plugin_fixture.h"

namespace {

// Every window below `root`, depth first.
void for_each_descendant(wxWindow* root, const std::function<void(wxWindow*)>& visit) {
    // Iterates the live child list, so `visit` must not create or destroy children of the window
    // being walked.
    for (wxWindow* child : root->GetChildren()) {
        visit(child);
        for_each_descendant(child, visit);
    }
}

std::vector<wxCheckBox*> check_boxes(wxWindow* root) {
    std::vector<wxCheckBox*> found;
    for_each_descendant(root, [&](wxWindow* w) {
        if (auto* box = dynamic_cast<wxCheckBox*>(w)) found.push_back(box);
    });
    return found;
}

Bytes fresh_template_image() {
    // A save writes version 7 and length 472 even when the record holds 0 in both, as a new
    // element's does.
    Bytes want = blank_image(7);
    put_be32(want, 48, 500000);
    put_text(want, 68, "[CR][LF]");
    put_text(want, 271, "[CR][LF]");
    return want;
}

class LifecycleTest : public testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "host"); }
    // Takes the child controls along. The elements are locals of the test bodies, so they are
    // already deleted by then.
    void TearDown() override { frame->Destroy(); }
    wxFrame* frame = nullptr;
};

TEST_F(LifecycleTest, ElementWithoutAWindowStartsFromTheBuiltInTemplate) {
    HostElement element;
    EXPECT_EQ(element.create_result(), 1);
    ASSERT_NE(element.host()->plugin_data, nullptr);
    const InstanceData& r = element.record();
    EXPECT_EQ(r.version, 0);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.pulse_duration_us, 500000u);
    EXPECT_STREQ(r.serial_text1, "[CR][LF]");
    EXPECT_STREQ(r.serial_text2, "[CR][LF]");
    EXPECT_EQ(r.refresh_callback, nullptr);
    EXPECT_EQ(r.output_packet, nullptr);
    EXPECT_EQ(element.save(), fresh_template_image());
}

TEST_F(LifecycleTest, OnlyTheFirstElementBuildsThePanelIntoAnEmptyWindow) {
    for (bool into_panel : {false, true}) {
        SCOPED_TRACE(into_panel ? "wxPanel" : "wxFrame");
        // In the second round this drops the controller built in the first, so that the first
        // element here meets none.
        plugin().reset_gui();
        wxWindow* window = frame;
        if (into_panel) window = new wxPanel(frame);
        const size_t before = window->GetChildren().size();
        if (!into_panel) {
            ASSERT_EQ(before, 0u);
        }

        HostElement first(window);
        EXPECT_EQ(first.create_result(), 1);
        // The baseline for the second creation: the panel may consist of several direct children,
        // so the test compares counts instead of expecting a fixed number.
        const size_t built = window->GetChildren().size();
        EXPECT_GT(built, 0u) << "the panel goes into the empty window";

        HostElement second(window);
        EXPECT_EQ(second.create_result(), 1);
        EXPECT_EQ(window->GetChildren().size(), built) << "no second panel";
        if (!into_panel) {
            // The frame now holds the panel; the wxPanel case needs a window of its own.
            for (wxWindow* child : std::vector<wxWindow*>(frame->GetChildren().begin(), frame->GetChildren().end()))
                child->Destroy();
        }
    }
}

TEST_F(LifecycleTest, WindowThatAlreadyHasChildrenGetsNoPanel) {
    // One child from elsewhere is enough to keep the panel out, at creation and at the later
    // select alike, so the count stays 1.
    new wxPanel(frame);
    HostElement element(frame);
    EXPECT_EQ(element.create_result(), 1);
    plugin().select(element.host(), 0, VAXO_SELECTED);  // a bare controller shows nothing
    EXPECT_EQ(frame->GetChildren().size(), 1u);
}

// Searches by label and gives null when no box carries it, so check the result before clicking.
wxCheckBox* pulse_box(wxWindow* root) {
    for (wxCheckBox* box : check_boxes(root))
        if (box->GetLabel() == "Pulse Output") return box;
    return nullptr;
}

TEST_F(LifecycleTest, OnlyPanelEditsChangeTheTemplate) {
    HostElement a(frame);
    Bytes image = blank_image(5);
    // Version 5 and length 300 differ from the built-in template (0 and 0) and from a saved image
    // (7 and 472), so finding them in a later element proves they came from A's record.
    put_be16(image, 2, 300);
    put_be32(image, 4, 0x2000);
    image[60] = 3;
    put_text(image, 68, "loaded");
    ASSERT_EQ(a.load(image), 1);
    plugin().select(a.host(), 0, VAXO_SELECTED);
    // The returned image is dropped; the call is here to show that saving has no effect on the
    // template.
    a.save();

    // A new element starts as a copy of the template, so creating one is how this test reads the
    // template's current content.
    HostElement b;
    EXPECT_EQ(b.save(), fresh_template_image()) << "loading, showing and saving leave the template alone";
    EXPECT_EQ(b.record().version, 0);

    wxCheckBox* pulse = pulse_box(frame);
    ASSERT_NE(pulse, nullptr);
    plugin().select(a.host(), 0, VAXO_SELECTED);  // creating B bound the panel to B
    // One edit hands over A's whole persisted part, not just the changed setting: the loaded
    // version, length and text come along.
    click_check_box(pulse);
    HostElement c;
    // The comparison stops at the persisted part, as the pointers outside it belong to each record
    // alone.
    EXPECT_EQ(std::memcmp(&c.record(), &a.record(), kPersistedSize), 0) << "a new element starts as A was edited";
    EXPECT_EQ(c.record().version, 5);
    EXPECT_EQ(c.record().length, 300);
    EXPECT_EQ(c.record().refresh_callback, nullptr);

    // The built-in template back, for later tests of a whole-program run: an
    // image of version 0 and length 0 loads exactly the built-in content.
    Bytes builtin = fresh_template_image();
    put_be16(builtin, 0, 0);
    put_be16(builtin, 2, 0);
    ASSERT_EQ(a.load(builtin), 1);
    plugin().select(a.host(), 0, VAXO_SELECTED);  // C took the binding
    // Loading alone leaves the template as it was, so an edit has to carry the content over. Two
    // clicks do that and end with the pulse setting as loaded; a single one would leave it
    // switched.
    click_check_box(pulse);
    click_check_box(pulse);
    HostElement d;
    EXPECT_EQ(d.save(), fresh_template_image());
    EXPECT_EQ(d.record().version, 0);
}

// The panel stays bound to an element the host deletes; its events must reach
// no freed record afterwards (the sanitizer build shows a use after free).
TEST_F(LifecycleTest, EventsAfterDeletingTheBoundElementReachNoRecord) {
    HostElement shown(frame);
    plugin().select(shown.host(), 0, VAXO_SELECTED);
    // Collected while the element still exists. The boxes belong to the frame's window tree and
    // outlive the record.
    const auto boxes = check_boxes(frame);
    // With no boxes the click loops below would run zero times and the test would pass without
    // testing anything.
    ASSERT_FALSE(boxes.empty());
    shown.delete_now();

    // These clicks arrive while the deleted element is still the bound one, the next round after
    // selecting none. Apart from the reset's return value nothing is compared: the test passes by
    // getting through.
    for (wxCheckBox* box : boxes) click_check_box(box);
    plugin().select(nullptr, 0, VAXO_SELECTED);
    for (wxCheckBox* box : boxes) click_check_box(box);
    plugin().select(nullptr, VAXO_SELECT_CONTROLLER_LOCKED, 0);
    EXPECT_EQ(plugin().reset_gui(), VAXO_RESET_DONE);
    plugin().select(nullptr, 0, VAXO_SELECTED);
}

TEST_F(LifecycleTest, ResetTwiceReturnsNineAndTheNextSelectBuildsAFreshPanel) {
    HostElement element(frame);
    const size_t first_panel = frame->GetChildren().size();
    EXPECT_EQ(plugin().reset_gui(), VAXO_RESET_DONE);
    // There is no panel left to drop this time, and the result must still be the same.
    EXPECT_EQ(plugin().reset_gui(), VAXO_RESET_DONE);
    EXPECT_EQ(frame->GetChildren().size(), first_panel) << "the controls are the host window's";

    // The old controls are still in the frame, yet this select adds a new set beside them, so the
    // count has to grow beyond the first figure.
    plugin().select(element.host(), 0, VAXO_SELECTED);
    EXPECT_GT(frame->GetChildren().size(), first_panel);
}

// The callbacks receive just a context and a host record, so what they see is kept in globals.
uint64_t g_calls_first = 0;
std::vector<std::pair<uint64_t, HostInstance*>> g_calls_second;
void first_callback(uint64_t, HostInstance*) { ++g_calls_first; }
void second_callback(uint64_t context, HostInstance* instance) { g_calls_second.emplace_back(context, instance); }

TEST_F(LifecycleTest, OnlyTheLastRefreshCallbackIsCalled) {
    HostElement element(frame);
    // Both 32-bit halves are non-zero and differ, so a context cut short or with its halves
    // swapped fails the comparison.
    element.host()->refresh_context = 0xFEEDFACE12345678u;
    plugin().set_refresh_callback(element.host(), first_callback);
    plugin().set_refresh_callback(element.host(), second_callback);
    plugin().select(element.host(), 0, VAXO_SELECTED);
    const auto boxes = check_boxes(frame);
    ASSERT_FALSE(boxes.empty());

    // Twice, so the element and the template it refreshes end as they began.
    click_check_box(boxes.front());
    click_check_box(boxes.front());
    EXPECT_EQ(g_calls_first, 0u);
    // One call per click, and none of them to the callback that was replaced.
    ASSERT_EQ(g_calls_second.size(), 2u);
    EXPECT_EQ(g_calls_second[0].first, 0xFEEDFACE12345678u);
    EXPECT_EQ(g_calls_second[0].second, element.host());
    EXPECT_EQ(element.save(), fresh_template_image());
}

TEST_F(LifecycleTest, NoEventReachesAnElementAfterSelectingNone) {
    HostElement element(frame);
    plugin().set_refresh_callback(element.host(), first_callback);
    plugin().select(element.host(), 0, VAXO_SELECTED);
    const Bytes before = element.save();
    plugin().select(nullptr, 0, 0);
    // Cleared after both selects, so that calls made by selecting do not count, just those from
    // the clicks.
    g_calls_first = 0;
    // Each box is clicked once, so an edit that got through would not be undone by a second click
    // and would show in the saved image.
    for (wxCheckBox* box : check_boxes(frame)) click_check_box(box);
    EXPECT_EQ(g_calls_first, 0u);
    EXPECT_EQ(element.save(), before);
}

}  // namespace
