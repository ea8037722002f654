// The whole window speaks German under --lang de, not only the plug-in's
// panel; and the catalog has a German text for every text of the template.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libintl.h>
#include <set>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>

#include "tests/workbench_input/window_fixture.h"
#include "hostside/host/install_paths.h"
#include "hostside/host/language.h"
#include "hostside/host/plugin_host.h"
#include "workbench/window/virtual_controller.h"

namespace {

// A window counts as inside itself, so the panel is recognised as well as its children. A null
// ancestor gives false.
bool inside(wxWindow* window, wxWindow* ancestor) {
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w == ancestor) return true;
    return false;
}

// Every label of the window a user reads as the window's own: menus and
// their items, buttons, tabs, column headings, static texts. The plug-in's
// panel and the element type's name and description (the plug-in's) are left out.
std::vector<wxString> window_labels(MainFrame* frame) {
    // The collecting order is fixed (menus, tabs, column headings, then the window tree), so two
    // frames of the same build give lists that can be paired by index.
    std::vector<wxString> labels;
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        // The label text comes without its mnemonic mark, so an English word whose & merely moved
        // is still recognised as English.
        labels.push_back(bar->GetMenuLabelText(m));
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
            if (!item->IsSeparator()) labels.push_back(item->GetItemLabelText());
    }
    for (size_t page = 0; page < frame->notebook()->GetPageCount(); ++page)
        labels.push_back(frame->notebook()->GetPageText(page));
    wxListItem heading;
    // GetColumn fills in only what the mask asks for; without it the heading's text would not be
    // fetched.
    heading.SetMask(wxLIST_MASK_TEXT);
    for (int column = 0; column < frame->packet_fields()->GetColumnCount(); ++column) {
        frame->packet_fields()->GetColumn(column, heading);
        labels.push_back(heading.GetText());
    }
    const ElementType type = frame->host().element_type();
    std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            // Skips the walk below as well, so the whole subtree of the plug-in's panel stays out.
            if (inside(child, frame->host_window())) continue;
            if (auto* button = dynamic_cast<wxButton*>(child)) labels.push_back(button->GetLabelText());
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                const std::string shown = text->GetLabelText().utf8_string();
                const std::string description = wxGetTranslation(wxString::FromUTF8(type.description)).utf8_string();
                // The description may be shown in either language and wrapped, so its first 10
                // bytes are enough to recognise it. An empty description would be found in each
                // static text and leave them all out.
                if (shown != type.name && shown.find(type.description.substr(0, 10)) == std::string::npos &&
                    shown.find(description.substr(0, 10)) == std::string::npos)
                    labels.push_back(text->GetLabelText());
            }
            walk(child);
        }
    };
    walk(frame);
    return labels;
}

TEST_F(WindowTest, GermanWindowHasNoEnglishMenuButtonOrTabLabel) {
    open();
    const std::vector<wxString> english = window_labels(frame_);
    // A walk that found next to nothing would make the comparisons below pass without showing
    // anything.
    ASSERT_GE(english.size(), 25u);
    // The English frame goes before the language changes; the German labels are read from a new
    // one.
    delete frame_.get();

    std::string error;
    ASSERT_TRUE(set_panel_language("de", workbench_locale_dir(), error)) << error;
    open_frame();
    const std::vector<wxString> german = window_labels(frame_);
    // Equal length lets english[i] name the former text of german[i] in the failure message. The
    // check itself looks for the German label among all the English ones.
    ASSERT_EQ(german.size(), english.size());
    // Words that German spells as English does.
    const std::set<wxString> same_in_both = {"Element"};
    const std::set<wxString> english_set(english.begin(), english.end());
    for (size_t i = 0; i < german.size(); ++i) {
        if (same_in_both.count(german[i])) continue;
        EXPECT_EQ(english_set.count(german[i]), 0u) << "\"" << german[i] << "\" (was \"" << english[i] << "\") is English";
    }
    // The loop shows only that labels changed; these two show that they changed into the expected
    // German.
    EXPECT_NE(std::find(german.begin(), german.end(), wxString::FromUTF8("Auftrag öffnen...")), german.end());
    EXPECT_NE(std::find(german.begin(), german.end(), "Steuerungen"), german.end());
    // The toolkit's dialogs (Rename, messages) speak German too.
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS), "Abbrechen");
}

// Beyond the labels: the element type's description, the status bar's
// counts in their plural forms, the decoded packet's field names, the
// Controllers tab, the two
// laser rows of the virtual controller told apart, and the toolkit's own
// texts (GTK's file chooser and wx's messages), under --lang de and under
// LANG alone.
class GermanThroughout : public WindowTest, public testing::WithParamInterface<bool> {};

TEST_P(GermanThroughout, DescriptionCountsFieldsAndTheToolkitsTextsAreGerman) {
    const bool from_environment = GetParam();
    if (from_environment) {
        // These variables take precedence over LANG when messages are looked up, so a value left
        // from the caller's environment would decide instead of it.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
        setenv("LANG", "de_DE.UTF-8", 1);
    }
    open(from_environment ? "" : "de");
    // Has to come after open(), which needs LANG in the from_LANG case; cleared so that later
    // tests in this process do not inherit it.
    unsetenv("LANG");
    std::string error;
    ASSERT_TRUE(frame_->open_job(std::string(VAXO_SOURCE_DIR) + "/examples/job-run.vxjob", error)) << error;
    ASSERT_TRUE(frame_->select_element(0));
    pump_until(nullptr, 100);

    std::vector<wxString> texts;
    std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                wxString label = text->GetLabelText();
                label.Replace("\n", " ");  // wrapped to the list's width
                texts.push_back(label);
            }
            walk(child);
        }
    };
    walk(frame_);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Ausgabedaten an der Scannersteuerung setzen"), texts.end());
    // The plural form; the single element left further down checks the singular.
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(), "5 Elemente, 2 Steuerungen");
    // Five elements less four leave one. The chain stops at the first deletion that is refused.
    ASSERT_TRUE(frame_->delete_element() && frame_->delete_element() && frame_->delete_element() && frame_->delete_element());
    // Lets pending events run before the status bar is read again.
    pump_until(nullptr, 50);
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(), "1 Element, 2 Steuerungen");

    std::set<wxString> fields;
    for (long row = 0; row < frame_->packet_fields()->GetItemCount(); ++row)
        fields.insert(frame_->packet_fields()->GetItemText(row, 1));
    EXPECT_TRUE(fields.count(wxString::FromUTF8("Kopf: Pulsdauer (µs)")) && fields.count("Ausgabe-Flags") &&
                fields.count("Status"))
        << "the decoded packet's field names are not German";

    // The whole text is compared, line breaks included. The OUT_ names are identifiers and stay as
    // they are in German; 0x3 stands for bits 0 and 1.
    EXPECT_EQ(frame_->controllers_view()->GetValue(),
              "Scannersteuerung 1 (Index 0, Scanner A)\n"
              "  bietet: OUT_LASER1_VALUE, OUT_DIGITAL8_1, OUT_SERIAL1, OUT_LASER1_BITS\n"
              "  belegt: OUT_DIGITAL8_1 Bits 0x3\n"
              "\n"
              "Scannersteuerung 2 (Index 1, Scanner B)\n"
              "  bietet: OUT_ANALOG10_1\n");

    // Labels are gathered in a set, so two laser rows with the same label would collapse into one
    // and one of the counts would be 0.
    std::set<wxString> rows;
    for (const VirtualOutput& out : frame_->virtual_controller()->outputs()) rows.insert(out.label);
    EXPECT_TRUE(rows.count("Laseranschluss 1 Wert (8 Bit)") && rows.count("Laseranschluss 1 Bits (8 Bit)"));

    // Without a catalog dgettext returns the text it was asked for, "_Cancel". This check and the
    // next therefore need the German catalogs of GTK and wxWidgets installed on the machine.
    EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "_Abbrechen") << "GTK's file chooser would speak English";
    EXPECT_TRUE(wxGetTranslation("Failed to open '%s' for reading").StartsWith("Konnte")) << "wx's own messages would be English";
}

// The names become part of the test names, where googletest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Language, GermanThroughout, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "from_LANG" : "from_option");
                         });

// Standard error is merged in because msgfmt writes its statistics there. A command that ends with
// a nonzero status leaves "[failed]" at the end, which the callers search for.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        if (pclose(pipe) != 0) out += "[failed]";
    }
    return out;
}

TEST(Catalog, GermanHasATranslationForEveryTextOfTheTemplate) {
    const std::string po = std::string(VAXO_TRANSLATIONS_DIR) + "/de.po";
    const std::string statistics = run("msgfmt --check --statistics -o /dev/null '" + po + "'");
    // "untranslated messages" contains this text too, so the check shows only that statistics were
    // printed; the next ones do the judging.
    EXPECT_NE(statistics.find("translated messages"), std::string::npos) << statistics;
    // msgfmt leaves out counts that are zero, so the mere word means that at least one text is
    // untranslated. The same holds for "fuzzy".
    EXPECT_EQ(statistics.find("untranslated"), std::string::npos) << statistics;
    EXPECT_EQ(statistics.find("fuzzy"), std::string::npos) << statistics;
    EXPECT_EQ(statistics.find("[failed]"), std::string::npos) << statistics;
    // Untranslated entries count as missing for msgcmp.
    const std::string compared = run("msgcmp '" + po + "' '" VAXO_CATALOG_TEMPLATE "'");
    // msgfmt looks at de.po alone; the comparison with the template finds texts that de.po does
    // not have at all.
    EXPECT_EQ(compared.find("[failed]"), std::string::npos) << compared;
}

}  // namespace
