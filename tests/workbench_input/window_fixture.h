// The workbench window on the plug-in of this build, shown at the screen's
// corner, with scripted answers in place of its dialogs and its settings in
// memory; and real input through the X server.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/fileconf.h>
#include <wx/gdicmn.h>
#include <wx/memconf.h>
#include <wx/weakref.h>

#include "hostside/drive/gui_pump.h"
#include "workbench/commands/session.h"
#include "workbench/window/main_frame.h"

class wxWindow;

// Mouse to the middle of `window`, then a left click.
void simulate_click(wxWindow* window);
// A key with modifiers (wxMOD_CONTROL ...) to the focused window.
void simulate_key(int key, int modifiers = 0);

// Brings the notebook's tab of that title into view, as a click on it would.
void show_tab(MainFrame* frame, const wxString& title);

std::string slurp(const std::string& path);

class wxCheckBox;
// Scrolls the panel's pane so that `control` is in view, then clicks it.
void click_in_view(MainFrame* frame, wxWindow* control);
// The panel's check box labelled `label`, or null.
wxCheckBox* check_box(MainFrame* frame, const wxString& label);
// Checks a box with a click unless it is checked already (a new element
// starts with the settings of the element edited last).
void check(MainFrame* frame, wxCheckBox* box);
class wxButton;
class wxScrolledWindow;
class HexView;
// The colour that fills most of `area` (in `view`'s scrolled area) on the
// screen, "#RRGGBB", leaving `left_out` out of the count.
wxString most_painted(wxScrolledWindow* view, const wxRect& area, const wxColour& left_out = wxNullColour);
// The colour that fills most of byte `byte`'s cell on the screen, "#RRGGBB".
wxString painted_behind(HexView* hex, size_t byte);
// Clicks a bit button until it reads `label` ("X", "0" or "1").
void click_bit_to(MainFrame* frame, wxButton* button, const wxString& label);
// Types `text` into the one enabled spin control of the panel, then Tab.
void type_into_enabled_value(MainFrame* frame, const wxString& text);

// Runs this test program again with `filter`, on an X screen of its own of
// `screen` ("WIDTHxHEIGHTxDEPTH"), with `marker`=1 in its environment; returns
// what it printed, and its exit status in `status`.
std::string run_self_on_screen(const std::string& screen, const std::string& marker, const std::string& filter,
                               int& status);

class WindowTest : public testing::Test {
protected:
    // Opens the window; `lang` as --lang, `settings` as the settings store
    // (null: a fresh one of the test's own).
    void open(const std::string& lang = "", wxConfigBase* settings = nullptr);
    // A new window on the session already open.
    void open_frame(wxConfigBase* settings = nullptr);
    void TearDown() override;
    std::string scratch(const std::string& name) const;

    // What the scripted dialogs were asked, and what they answer next.
    std::vector<wxString> save_questions;
    std::vector<wxString> file_questions;
    std::vector<wxString> errors;
    std::deque<SaveChoice> save_answers;
    std::deque<wxString> file_answers;

    // Each test's own copy of the plug-in, so none sees what an earlier test
    // in this process left in the plug-in's globals.
    std::string plugin_copy_;
    Session session_;
    wxMemoryConfig settings_;
    wxWeakRef<MainFrame> frame_;
};
