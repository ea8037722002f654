// Where construction puts each section: grid positions, spans and flags of the
// host window's grid-bag sizer, for the capability words that shape the panel.
#include <functional>
#include <string>

#include "plugin/panel/panel_text.h"
#include "tests/panel/panel_fixture.h"

namespace {

using Pick = std::function<wxWindow*(EventHandler&)>;

// Where one window is expected in the grid. The spans and flags are compared for equality, so an
// additional flag fails as well.
struct Placement {
    const char* what;
    // A function instead of a pointer, because each layout case builds a new panel and the window
    // can only be looked up once that panel exists.
    Pick window;
    int row, column, rows, columns, flags;
};

constexpr int kCenterV = wxALIGN_CENTER_VERTICAL;
// Used for the rows of bit buttons, which span columns 0 to 2 and sit at their right edge.
constexpr int kRightCenterV = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;

// The row panel that holds bit button `index`.
Pick bit_row(std::function<wxButton*(EventHandler&)> button) {
    // The grid holds the row panel and not the single buttons, so any button of a row leads to the
    // same grid item. The button must exist, as its parent is asked for without a check.
    return [button](EventHandler& h) -> wxWindow* { return button(h)->GetParent(); };
}

// The pulse section is expected in every layout case, even when the controller offers nothing.
// Only its row moves, depending on how many rows the sections above it take.
std::vector<Placement> pulse_at(int row) {
    return {
        {"pulse check", [](EventHandler& h) { return h.pulse_check; }, row, 0, 1, 2, kCenterV},
        {"pulse duration", [](EventHandler& h) { return h.pulse_duration_ctrl; }, row, 2, 1, 1, wxEXPAND},
        {"msec", [](EventHandler& h) { return h.pulse_unit_label; }, row, 3, 1, 1, kCenterV},
    };
}

// One capability word and the grid it should produce. The placements may be a selection; last_row
// and items also cover the windows that are not named.
struct LayoutCase {
    const char* name;
    uint32_t capabilities;
    int last_row;
    size_t items;  // windows placed in the grid
    std::vector<Placement> placements;
};

// Row 0 belongs to the controller choice, so the first section starts in row 1. A missing section
// leaves no gap: the ones below move up.
std::vector<LayoutCase> layout_cases() {
    // Rows follow from the section heights. A laser port takes three (value, bits box, one bit
    // row), so port 2 starts at 4. Digital 8 takes two, digital 16 three and digital 32 five,
    // since a bit row holds eight buttons: 17 for the box and 18 to 21 for the bits. Each analogue
    // value takes one row, from 22 to 35.
    std::vector<Placement> all = {
        {"laser 1 value", [](EventHandler& h) { return h.laser_value_check[0]; }, 1, 0, 1, 2, kCenterV},
        {"laser 1 spin", [](EventHandler& h) { return h.laser_value_spin[0]; }, 1, 2, 1, 1, wxEXPAND},
        {"laser 1 bits", [](EventHandler& h) { return h.laser_bits_check[0]; }, 2, 0, 1, 1, wxEXPAND},
        {"laser 1 bit row", bit_row([](EventHandler& h) { return h.laser_bit_buttons[0][0]; }), 3, 0, 1, 3, kRightCenterV},
        {"laser 2 value", [](EventHandler& h) { return h.laser_value_check[1]; }, 4, 0, 1, 2, kCenterV},
        {"laser 2 bits", [](EventHandler& h) { return h.laser_bits_check[1]; }, 5, 0, 1, 1, wxEXPAND},
        {"laser 2 bit row", bit_row([](EventHandler& h) { return h.laser_bit_buttons[1][7]; }), 6, 0, 1, 3, kRightCenterV},
        {"digital 8/1", [](EventHandler& h) { return h.digital8_check[0]; }, 7, 0, 1, 1, wxEXPAND},
        {"digital 8/2 row", bit_row([](EventHandler& h) { return h.digital8_bit_buttons[1][0]; }), 10, 0, 1, 3, kRightCenterV},
        {"digital 16/1", [](EventHandler& h) { return h.digital16_check[0]; }, 11, 0, 1, 1, wxEXPAND},
        {"digital 16/1 high row", bit_row([](EventHandler& h) { return h.digital16_bit_buttons[0][0]; }), 12, 0, 1, 3, kRightCenterV},
        {"digital 16/1 low row", bit_row([](EventHandler& h) { return h.digital16_bit_buttons[0][8]; }), 13, 0, 1, 3, kRightCenterV},
        {"digital 16/2", [](EventHandler& h) { return h.digital16_check[1]; }, 14, 0, 1, 1, wxEXPAND},
        {"digital 32", [](EventHandler& h) { return h.digital32_check; }, 17, 0, 1, 1, wxEXPAND},
        {"digital 32 bits 31-24", bit_row([](EventHandler& h) { return h.digital32_bit_buttons[0]; }), 18, 0, 1, 3, kRightCenterV},
        {"digital 32 bits 7-0", bit_row([](EventHandler& h) { return h.digital32_bit_buttons[31]; }), 21, 0, 1, 3, kRightCenterV},
        {"analogue 8/1", [](EventHandler& h) { return h.analog8_check[0]; }, 22, 0, 1, 2, kCenterV},
        {"analogue 8/2 spin", [](EventHandler& h) { return h.analog8_spin[1]; }, 23, 2, 1, 1, wxEXPAND},
        {"analogue 10/1", [](EventHandler& h) { return h.analog10_check[0]; }, 24, 0, 1, 2, kCenterV},
        {"analogue 10/6", [](EventHandler& h) { return h.analog10_check[5]; }, 29, 0, 1, 2, kCenterV},
        {"analogue 12/1", [](EventHandler& h) { return h.analog12_check[0]; }, 30, 0, 1, 2, kCenterV},
        {"analogue 12/3 spin", [](EventHandler& h) { return h.analog12_spin[2]; }, 32, 2, 1, 1, wxEXPAND},
        {"analogue 16/1", [](EventHandler& h) { return h.analog16_check[0]; }, 33, 0, 1, 2, kCenterV},
        {"analogue 16/3", [](EventHandler& h) { return h.analog16_check[2]; }, 35, 0, 1, 2, kCenterV},
        {"serial 1", [](EventHandler& h) { return h.serial_check[0]; }, 38, 0, 1, 1, wxEXPAND},
        {"serial 1 text", [](EventHandler& h) { return h.serial_text_ctrl[0]; }, 39, 0, 1, 3, wxEXPAND},
        {"serial 2", [](EventHandler& h) { return h.serial_check[1]; }, 41, 0, 1, 1, wxEXPAND},
        {"serial 2 text", [](EventHandler& h) { return h.serial_text_ctrl[1]; }, 42, 0, 1, 3, wxEXPAND},
    };
    // Row 36 lies between the last analogue row and the serial sections. Appending these at the
    // end is harmless, because placements are looked up by window and not by order.
    for (const Placement& p : pulse_at(36)) all.push_back(p);

    // Port 2 without its value mode and without port 1 starts in row 1, so the two modes of a port
    // are placed independently of each other.
    std::vector<Placement> laser2_bits_only = {
        {"laser 2 bits", [](EventHandler& h) { return h.laser_bits_check[1]; }, 1, 0, 1, 1, wxEXPAND},
        {"laser 2 bit row", bit_row([](EventHandler& h) { return h.laser_bit_buttons[1][0]; }), 2, 0, 1, 3, kRightCenterV},
    };
    for (const Placement& p : pulse_at(3)) laser2_bits_only.push_back(p);

    // Pulse comes before serial, so it moves up to row 1. The serial section then begins in row 2
    // and its check box follows in row 3, the same offset as 38 after pulse row 36.
    std::vector<Placement> serial2_only = pulse_at(1);
    serial2_only.push_back({"serial 2", [](EventHandler& h) { return h.serial_check[1]; }, 3, 0, 1, 1, wxEXPAND});
    serial2_only.push_back({"serial 2 text", [](EventHandler& h) { return h.serial_text_ctrl[1]; }, 4, 0, 1, 3, wxEXPAND});

    // A value section puts its check box and spin control side by side in one row, which leaves
    // row 2 for the pulse section.
    std::vector<Placement> analog16_2_only = {
        {"analogue 16/2", [](EventHandler& h) { return h.analog16_check[1]; }, 1, 0, 1, 2, kCenterV},
        {"analogue 16/2 spin", [](EventHandler& h) { return h.analog16_spin[1]; }, 1, 2, 1, 1, wxEXPAND},
    };
    for (const Placement& p : pulse_at(2)) analog16_2_only.push_back(p);

    // 1 choice + 16 value rows of 2 + 7 group boxes + 12 bit rows + 3 pulse + 2 serial sections of 3.
    return {
        {"nothing offered", 0, 1, 4, pulse_at(1)},
        {"only bits without an output", (1u << 19) | (1u << 25) | 0xF8000000u, 1, 4, pulse_at(1)},
        {"every output", OUT_ALL_DEFINED, 42, 61, all},
        {"laser port 2 bits only", OUT_LASER2_BITS, 3, 6, laser2_bits_only},
        {"serial 2 only", OUT_SERIAL2, 4, 7, serial2_only},
        {"analogue 16/2 without 16/1", OUT_ANALOG16_2, 2, 6, analog16_2_only},
    };
}

}  // namespace

TEST_F(PanelTest, SectionsTakeTheirGridCellsForEachCapabilityWord) {
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.name);
        // The order matters: resetting first lets go of the old panel, and only then are its
        // controls destroyed. The reset alone leaves them in the window, where they would mix with
        // those of the next case.
        vaxo_reset_gui();
        window_->DestroyChildren();
        // Reported before create(), because the panel is built from the capabilities known at that
        // moment.
        report({make_controller(0, c.capabilities)});
        create();
        wxGridBagSizer* sizer = grid();
        ASSERT_NE(sizer, nullptr);

        EXPECT_EQ(sizer->GetItemPosition(panel().controller_choice), wxGBPosition(0, 0));
        // The choice spans all four columns, 0 to 3, the last of which holds the pulse unit.
        EXPECT_EQ(sizer->GetItemSpan(panel().controller_choice), wxGBSpan(1, 4));
        for (const Placement& p : c.placements) {
            SCOPED_TRACE(p.what);
            wxWindow* window = p.window(panel());
            ASSERT_NE(window, nullptr);
            wxGBSizerItem* item = sizer->FindItem(window);
            // Stops the test here, since the item is dereferenced in the next lines. A window that
            // exists but was never added to the grid ends up at this check.
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetPos(), wxGBPosition(p.row, p.column));
            EXPECT_EQ(item->GetSpan(), wxGBSpan(p.rows, p.columns));
            EXPECT_EQ(item->GetFlag(), p.flags);
            EXPECT_EQ(item->GetBorder(), 0);
        }
        // The last row is worked out from the items themselves, so a window that is not among the
        // placements but sits too low is found too. An item at row 42 with a row span of 1 ends in
        // row 42.
        int last_row = 0;
        for (wxSizerItem* item : sizer->GetChildren()) {
            // A wxGridBagSizer holds wxGBSizerItem objects, but its child list is typed for the
            // base class, hence the cast.
            auto* placed = static_cast<wxGBSizerItem*>(item);
            last_row = std::max(last_row, placed->GetPos().GetRow() + placed->GetSpan().GetRowspan() - 1);
        }
        EXPECT_EQ(last_row, c.last_row);
        // Finds surplus or missing windows that the placements do not mention.
        EXPECT_EQ(sizer->GetItemCount(), c.items);
        EXPECT_EQ(sizer->GetHGap(), 2);
        EXPECT_EQ(sizer->GetVGap(), 2);
        // Columns 1 and 2 share additional width, so the value fields in column 2 grow with the
        // window while column 0 keeps its size.
        EXPECT_TRUE(sizer->IsColGrowable(1));
        EXPECT_TRUE(sizer->IsColGrowable(2));
        EXPECT_FALSE(sizer->IsColGrowable(0));
    }
}

// Null is how the panel marks a section the controller does not offer, so code that walks these
// arrays has to test each pointer before using it.
TEST_F(PanelTest, AbsentSectionsLeaveTheirMembersNull) {
    report({make_controller(0, OUT_LASER2_BITS | OUT_SERIAL2 | OUT_ANALOG16_2)});
    create();
    EventHandler& h = panel();
    EXPECT_EQ(h.laser_bits_check[0], nullptr);
    for (wxButton* button : h.laser_bit_buttons[0]) EXPECT_EQ(button, nullptr);
    // Port 2 exists here with its bits only; the value box of the same port still stays null.
    EXPECT_EQ(h.laser_value_check[1], nullptr);
    EXPECT_EQ(h.serial_check[0], nullptr);
    EXPECT_EQ(h.serial_text_ctrl[0], nullptr);
    EXPECT_EQ(h.analog16_check[0], nullptr);
    EXPECT_EQ(h.analog16_spin[0], nullptr);
    EXPECT_EQ(h.digital32_check, nullptr);
    for (wxButton* button : h.digital32_bit_buttons) EXPECT_EQ(button, nullptr);
    EXPECT_NE(h.laser_bits_check[1], nullptr);
    EXPECT_NE(h.serial_text_ctrl[1], nullptr);
    EXPECT_NE(h.analog16_spin[1], nullptr);
}

// The default test translator wraps what it is given in << and >>, so text outside the brackets
// was added after translation.
TEST_F(PanelTest, LabelsAreTranslatedButNumberSuffixesAndTheEntryFormatAreNot) {
    report({make_controller(0, OUT_ALL_DEFINED)});
    create();
    EventHandler& h = panel();

    // There are nine entries although a single controller was reported: the choice lists fixed
    // numbers, not just the controllers present.
    ASSERT_EQ(h.controller_choice->GetCount(), 9u);
    for (unsigned k = 0; k < 9; ++k)
        EXPECT_EQ(h.controller_choice->GetString(k), wxString::Format("<<Scanner Controller>> %u", k + 1));
    EXPECT_EQ(h.controller_choice->GetSelection(), 0);

    // The number sits inside the brackets because the text is translated with its placeholder,
    // "Laserport %d (8 Bit)", and filled in afterwards. A catalog therefore needs one entry for
    // both ports.
    EXPECT_EQ(h.laser_value_check[0]->GetLabel(), "<<Laserport 1 (8 Bit)>>");
    EXPECT_EQ(h.laser_bits_check[1]->GetLabel(), "<<Laserport 2 (8 Bit)>>");
    EXPECT_EQ(h.digital16_check[1]->GetLabel(), "<<Digital 2 (16 Bit)>>");
    EXPECT_EQ(h.digital32_check->GetLabel(), "<<Digital 1 (32 Bit)>>");
    EXPECT_EQ(h.analog10_check[5]->GetLabel(), "<<Analogue 6 (10 Bit)>>");
    EXPECT_EQ(h.analog16_check[2]->GetLabel(), "<<Analogue 3 (16 Bit)>>");
    EXPECT_EQ(h.pulse_check->GetLabel(), "<<Pulse Output>>");
    EXPECT_EQ(h.pulse_unit_label->GetLabel(), "<<msec>>");
    // Here the number is outside: only "Serial Interface" is translated and the number is
    // appended.
    EXPECT_EQ(h.serial_check[0]->GetLabel(), "<<Serial Interface>> 1");
    EXPECT_EQ(h.serial_check[1]->GetLabel(), "<<Serial Interface>> 2");

    // Before the first showing the buttons carry the translated "X".
    EXPECT_EQ(h.digital8_bit_buttons[0][0]->GetLabel(), "<<X>>");
    // Index 0 is the highest bit, so the tooltip number is 31 - i. The narrower outputs below
    // follow the same rule with 15 and 7 as their highest bit.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(h.digital32_bit_buttons[i]->GetToolTipText(), wxString::Format("<<Bit %d>>", 31 - i));
    EXPECT_EQ(h.digital16_bit_buttons[1][0]->GetToolTipText(), "<<Bit 15>>");
    EXPECT_EQ(h.laser_bit_buttons[0][7]->GetToolTipText(), "<<Bit 0>>");
}

TEST_F(PanelTest, ControlsStartInTheirDefaultStates) {
    report({make_controller(0, OUT_ALL_DEFINED)});
    create();
    EventHandler& h = panel();
    // Each maximum is the largest number that fits the output's width, for example 2^12 - 1 =
    // 4095.
    EXPECT_EQ(h.analog16_spin[0]->GetMax(), 65535);
    EXPECT_EQ(h.analog12_spin[0]->GetMax(), 4095);
    EXPECT_EQ(h.analog10_spin[0]->GetMax(), 1023);
    EXPECT_EQ(h.laser_value_spin[1]->GetMax(), 255);
    EXPECT_EQ(h.analog8_spin[1]->GetMin(), 0);
    EXPECT_EQ(h.analog8_spin[1]->GetValue(), 0);
    EXPECT_FALSE(h.analog8_check[1]->IsChecked());
    // Three decimals of a millisecond show the duration down to one microsecond, the unit of the
    // record.
    EXPECT_EQ(h.pulse_duration_ctrl->GetValue(), "0.000");
    EXPECT_TRUE(h.serial_text_ctrl[0]->IsEmpty());

    // The serial texts hold what the record can keep, and not one character more
    // (GTK refuses a longer text as a whole).
    h.serial_text_ctrl[0]->SetValue(wxString('a', 200));
    EXPECT_EQ(h.serial_text_ctrl[0]->GetValue().length(), 200u);
    h.serial_text_ctrl[1]->SetValue(wxString('b', 201));
    // Only an upper bound is checked, because a platform may cut the text to 200 characters or
    // refuse it and keep the old one.
    EXPECT_LE(h.serial_text_ctrl[1]->GetValue().length(), 200u);
}

TEST_F(PanelTest, WithoutTranslatorTextsStandAsTheyAre) {
    report({make_controller(0, OUT_LASER1_VALUE | OUT_SERIAL1 | OUT_DIGITAL8_1)});
    // A null translator is allowed and leaves the source texts as they are, with the numbers still
    // filled in.
    create(nullptr);
    EXPECT_EQ(panel().laser_value_check[0]->GetLabel(), "Laserport 1 (8 Bit)");
    EXPECT_EQ(panel().controller_choice->GetString(8), "Scanner Controller 9");
    EXPECT_EQ(panel().serial_check[0]->GetLabel(), "Serial Interface 1");
    // Index 3 counted down from bit 7 is bit 4.
    EXPECT_EQ(panel().digital8_bit_buttons[0][3]->GetToolTipText(), "Bit 4");
}

namespace {

// Translations a careless or hostile catalog might hold for the numbered formats.
class FaultyTranslator : public qeltTranslator {
public:
    // Each text breaks a different assumption: conversions other than %d and a second %d, no
    // placeholder at all, an escaped percent sign next to a lone one at the end, and placeholders
    // in a text that should have none.
    wxString translate(const wxString& text) const override {
        if (text == "Laserport %d (8 Bit)") return "%s%n%x %d %d";
        if (text == "Bit %d") return "Bit";
        if (text == "Digital %d (8 Bit)") return "%%d %d%";
        if (text == "Scanner Controller") return "%s %d";
        return text;
    }
};

}  // namespace

// Passed to a printf-style function, %s and %n would make it use arguments that were never
// supplied. The number therefore has to be put in by plain text replacement.
TEST_F(PanelTest, AFaultyTranslationCannotActAsAFormat) {
    FaultyTranslator faulty;
    report({make_controller(0, OUT_ALL_DEFINED)});
    create(&faulty);
    // The first %d takes the port number 1; the conversions before it and the second %d stay as
    // plain text.
    EXPECT_EQ(panel().laser_value_check[0]->GetLabel(), "%s%n%x 1 %d");
    // The escaped %% becomes a single percent sign, so its d is no placeholder. The next %d takes
    // the 2, and the lone % at the end is kept.
    EXPECT_EQ(panel().digital8_check[1]->GetLabel(), "%d 2%");
    EXPECT_EQ(panel().laser_bit_buttons[0][0]->GetToolTipText(), "Bit 7");
    // This text is a prefix and not a numbered format, so its %d is left alone and the number is
    // appended.
    EXPECT_EQ(panel().controller_choice->GetString(0), "%s %d 1");
}

// A plain TEST without the fixture, as with_number() needs neither a window nor a panel.
TEST(PanelText, FillsTheFirstPlaceholderOnly) {
    struct Case {
        const char* format;
        int number;
        const char* expected;
    } cases[] = {
        {"Bit %d", 7, "Bit 7"},
        {"%d. Ausgang", 3, "3. Ausgang"},
        {"%d and %d", 1, "1 and %d"},
        {"100%% at %d", 4, "100% at 4"},
        {"%%d then %d", 5, "%d then 5"},
        {"no placeholder", 2, "no placeholder 2"},
        {"%s %n %x", 9, "%s %n %x 9"},
        {"ends in %", 1, "ends in % 1"},
        {"", 6, " 6"},
    };
    // Without a usable %d the number is appended after a space, so it is not lost; an empty format
    // gives " 6". In "%%d then %d" the escaped sign is passed over and the second %d takes the 5.
    for (const Case& c : cases) EXPECT_EQ(with_number(c.format, c.number), c.expected) << c.format;
}
