// The workbench window's main flows with real input under Xvfb: the
// simulated mouse clicks New, a panel check box, a bit button and Run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "tests/workbench_input/window_fixture.h"
#include "workbench/window/hex_view.h"
#include "hostside/drive/toolkit_events.h"
#include "workbench/window/panel_probe.h"
#include "hostside/host/plugin_host.h"
#include "workbench/commands/session.h"

namespace {

// Follows one edit all the way: panel click, change mark in the list, saved image, and after Run
// the packet as decoded fields and as hex.
TEST_F(WindowTest, NewElementEditThroughThePanelAndRunShowsThePacket) {
    open();
    simulate_click(frame_->new_button());
    // Simulated input arrives through the event loop, so each effect is waited for rather than
    // read at once.
    ASSERT_TRUE(pump_until([&] { return frame_->element_list()->GetCount() == 1; })) << "New made no element";
    ASSERT_FALSE(frame_->host_window()->GetChildren().empty()) << "the plug-in built no panel";
    std::string error;
    ASSERT_TRUE(frame_->save_job(scratch("marks.vxjob"), error)) << error;  // so the edit's mark is visible
    ASSERT_FALSE(frame_->element_list()->GetString(0).StartsWith("* "));
    std::remove(scratch("marks.vxjob").c_str());

    BitGroupView group;
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Digital 1 (8 Bit)", group));
    // Fatal, because button 3 is used next.
    ASSERT_EQ(group.buttons.size(), 8u);
    simulate_click(group.check);
    ASSERT_TRUE(pump_until([&] { return group.buttons[3]->IsEnabled(); })) << "checking the box enables its bits";
    // Buttons run from bit 7 down, so index 3 is bit 4. One click makes it "0", which puts the bit
    // into the mask while its value stays low: 1 << 4 gives the 0x10 looked for in the image and
    // the packet.
    simulate_click(group.buttons[3]);
    ASSERT_TRUE(pump_until([&] { return group.buttons[3]->GetLabel() == "0"; }));
    EXPECT_TRUE(pump_until([&] { return frame_->element_list()->GetString(0).StartsWith("* "); }))
        << "the refresh callback marks the element changed";
    show_tab(frame_, "Saved image");
    EXPECT_NE(frame_->image_view()->GetValue().Find("digital8_mask      0x10"), wxNOT_FOUND)
        << frame_->image_view()->GetValue();

    simulate_click(frame_->run_button());
    ASSERT_TRUE(pump_until([&] { return frame_->packet_fields()->GetItemCount() > 4; })) << "Run shows nothing";
    bool mask_shown = false;
    // Column 1 holds the field's name and column 2 its value, here in hex with the bits in
    // brackets.
    for (long row = 0; row < frame_->packet_fields()->GetItemCount(); ++row)
        if (frame_->packet_fields()->GetItemText(row, 1) == "digital8_mask")
            mask_shown = frame_->packet_fields()->GetItemText(row, 2).StartsWith("0x10 (00010000)");
    EXPECT_TRUE(mask_shown);
    // The mask is at data offset 8 and shows up at 0x28, which is 40, so 32 header bytes come
    // before the data. The 00 after it is the mask of digital 8/2, which was not touched.
    EXPECT_NE(frame_->packet_hex()->text().Find("0028  10 00"), wxNOT_FOUND) << frame_->packet_hex()->text();
}

// Saves, reopens and saves again, then tries to open half a file; the job from the last good open
// must survive that.
TEST_F(WindowTest, SavedJobReopensByteForByteAndADamagedOneChangesNothing) {
    open();
    frame_->new_element();
    BitGroupView group;
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Laserport 1 (8 Bit)", group));
    tick_check_box(group.check, true);
    // Two clicks take the bit past "0", so the image that is saved differs from that of an
    // untouched element.
    click_button(group.buttons[0]);
    click_button(group.buttons[0]);
    frame_->duplicate_element();
    // The rename goes to the duplicate, which is the current element after duplicating; hence the
    // name is expected at index 1 below.
    ASSERT_TRUE(frame_->rename_element("copy of laser"));
    pump_until(nullptr, 50);

    const std::string first = scratch("a.vxjob"), second = scratch("b.vxjob"), damaged = scratch("c.vxjob");
    std::string error;
    ASSERT_TRUE(frame_->save_job(first, error)) << error;
    // Taken before reopening, as the reference for the images both after the good open and after
    // the failed one.
    const Job before = frame_->current_job();
    ASSERT_TRUE(frame_->open_job(first, error)) << error;
    ASSERT_EQ(frame_->element_list()->GetCount(), 2u);
    EXPECT_EQ(frame_->element_list()->GetString(1), "copy of laser");
    const Job after = frame_->current_job();
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(after.elements[i].image, before.elements[i].image) << i;
    ASSERT_TRUE(frame_->save_job(second, error)) << error;
    // Comparing whole files also covers what the image comparison leaves out, such as the element
    // names.
    EXPECT_EQ(slurp(first), slurp(second));

    const std::string text = slurp(first);
    // The temporary stream closes at the end of this statement, so the half file is on disk before
    // open_job reads it.
    std::ofstream(damaged) << text.substr(0, text.size() / 2);
    EXPECT_FALSE(frame_->open_job(damaged, error));
    EXPECT_NE(error.find("incomplete"), std::string::npos) << error;
    // The failed open must leave the list and the elements as they were, not emptied or half
    // replaced.
    EXPECT_EQ(frame_->element_list()->GetCount(), 2u);
    EXPECT_EQ(frame_->current_job().elements[1].image, before.elements[1].image);
    for (const std::string& path : {first, second, damaged}) std::remove(path.c_str());
}

TEST_F(WindowTest, DeletingTheShownElementLeavesThePanelOnTheNextOne) {
    open();
    frame_->new_element();
    frame_->new_element();
    ASSERT_EQ(frame_->element_list()->GetCount(), 2u);
    // Deleting the first of two makes the other one move up to index 0, where it must be both
    // selected and shown in the panel.
    ASSERT_TRUE(frame_->select_element(0));
    ASSERT_TRUE(frame_->delete_element());
    ASSERT_EQ(frame_->element_list()->GetCount(), 1u);
    EXPECT_EQ(frame_->element_list()->GetSelection(), 0);
    BitGroupView group;
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Digital 1 (8 Bit)", group));
    simulate_click(group.check);  // reaches the remaining element, not the freed one
    EXPECT_TRUE(pump_until([&] { return frame_->element_list()->GetString(0).StartsWith("* "); }));
    show_tab(frame_, "Saved image");
    // The flag's name in the saved image shows that the click changed the data of the remaining
    // element, not just the look of the panel.
    EXPECT_NE(frame_->image_view()->GetValue().Find("OUT_DIGITAL8_1"), wxNOT_FOUND);
}

// Looks for the German labels, and checks that the numbers in them, in the scanner choices and in
// the tooltips come through.
TEST_F(WindowTest, GermanCatalogTranslatesThePanelButNotItsNumbers) {
    open("de");
    frame_->new_element();
    wxArrayString labels;
    for (wxCheckBox* box : panel_check_boxes(frame_->host_window())) labels.Add(box->GetLabel());
    for (const char* expected : {"Laseranschluss 1 (8 Bit)", "Digitalausgang 2 (16 Bit)", "Digitalausgang 1 (32 Bit)",
                                 "Analogausgang 6 (10 Bit)", "Pulsausgang", "Serielle Schnittstelle 1",
                                 "Serielle Schnittstelle 2"})
        EXPECT_NE(labels.Index(expected), wxNOT_FOUND) << expected;
    // The English label must be gone, not merely joined by a German one.
    EXPECT_EQ(labels.Index("Digital 1 (8 Bit)"), wxNOT_FOUND);

    wxComboBox* choice = nullptr;
    bool unit_translated = false;
    // One pass finds both: the combo box, and whether at least one static text reads "ms". Once
    // found, the unit stays found whatever texts follow.
    for (wxWindow* child : frame_->host_window()->GetChildren()) {
        if (auto* combo = dynamic_cast<wxComboBox*>(child)) choice = combo;
        if (auto* text = dynamic_cast<wxStaticText*>(child)) unit_translated = unit_translated || text->GetLabel() == "ms";
    }
    ASSERT_NE(choice, nullptr);
    // Fatal, because entries 0 and 8, the two ends of the list, are read next.
    ASSERT_EQ(choice->GetCount(), 9u);
    EXPECT_EQ(choice->GetString(0), "Scannersteuerung 1");
    EXPECT_EQ(choice->GetString(8), "Scannersteuerung 9");
    EXPECT_TRUE(unit_translated);
    BitGroupView group;
    // The group is looked up by its translated label, since the panel no longer carries the
    // English one.
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Digitalausgang 1 (8 Bit)", group));
    // The first button is the highest bit, 7, in German as well.
    EXPECT_EQ(group.buttons[0]->GetToolTipText(), "Bit 7");
}

}  // namespace
