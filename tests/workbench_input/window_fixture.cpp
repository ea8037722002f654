/*
 * Drives a live workbench window for the tests. Clicks and keys are sent with wxUIActionSimulator
 * and take effect only once events are handled, so the helpers call pump_until before they go on
 * or look at a result. WindowTest builds from the bottom up, a plug-in copy, a session on it and a
 * frame on that session, and TearDown deletes the frame while the session is still alive. Dialogs
 * are replaced by lambdas that log the question and take the next answer from a queue.
 */
#include "tests/workbench_input/window_fixture.h"

#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/spinctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include "workbench/window/hex_view.h"
#include "workbench/window/panel_probe.h"

#include "hostside/host/install_paths.h"
#include "hostside/host/language.h"
#include "tests/support/plugin_loader.h"

void simulate_click(wxWindow* window) {
    wxUIActionSimulator sim;
    // The click lands on whatever is at this point of the screen, so the window must be visible
    // and uncovered; for controls in the scrolled panel, click_in_view sees to that.
    sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    pump_until(nullptr, 30);
    sim.MouseClick();
}

void simulate_key(int key, int modifiers) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
}

std::string run_self_on_screen(const std::string& screen, const std::string& marker, const std::string& filter,
                               int& status) {
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
    char self[4096] = {};
    status = -1;
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "cannot find this program";
    // The marker stands before the command, so the shell puts it into the environment of the
    // script and of what that starts. The quotes keep the shell from expanding a `*` in the
    // filter, and 2>&1 brings error output into the same pipe.
    const std::string command = marker + "=1 '" VAXO_SOURCE_DIR "/tests/support/with_own_display.sh' " + screen + " '" +
                                self + "' --gtest_filter='" + filter + "' 2>&1";
    std::string out;
    FILE* child = popen(command.c_str(), "r");
    if (!child) return "cannot start " + command;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, child)) out += buffer;
    // Called after the output has been read to its end; it waits for the child and gives 0 when
    // the command succeeded.
    status = pclose(child);
    return out;
}

// Reads in binary, so that comparing two results compares the files byte for byte. A file that
// cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

void bring_into_view(MainFrame* frame, wxWindow* control) {
    wxScrolledWindow* pane = frame->panel_scroller();
    int x_unit = 1, y_unit = 1;
    pane->GetScrollPixelsPerUnit(&x_unit, &y_unit);
    // Adds up two levels of position, so `control` must be a direct child of the host window.
    const int y = control->GetPosition().y + frame->host_window()->GetPosition().y;
    int view_x = 0, view_y = 0;
    pane->GetViewStart(&view_x, &view_y);
    // Scroll counts in units, not pixels, and -1 leaves the horizontal position alone. The control
    // ends up about 120 pixels below the pane's top: with y 520, 10 pixels a unit and the view at
    // 5, that is 5 + 400 / 10 = 45. The inner max avoids dividing by 0 when a direction does not
    // scroll.
    pane->Scroll(-1, std::max(0, view_y + (y - 120) / std::max(1, y_unit)));
    pump_until(nullptr, 80);
}

}  // namespace

wxCheckBox* check_box(MainFrame* frame, const wxString& label) {
    for (wxCheckBox* box : panel_check_boxes(frame->host_window()))
        if (box->GetLabel() == label) return box;
    return nullptr;
}

void click_in_view(MainFrame* frame, wxWindow* control) {
    bring_into_view(frame, control);
    simulate_click(control);
}

void check(MainFrame* frame, wxCheckBox* box) {
    ASSERT_NE(box, nullptr);
    // A click toggles, so clicking a checked box would clear it.
    if (box->GetValue()) return;
    click_in_view(frame, box);
    ASSERT_TRUE(pump_until([&] { return box->GetValue(); })) << box->GetLabel();
}

void click_bit_to(MainFrame* frame, wxButton* button, const wxString& label) {
    // The limit ends the loop if `label` never turns up; the check after it then fails.
    for (int click = 0; click < 3 && button->GetLabel() != label; ++click) {
        const wxString before = button->GetLabel();
        click_in_view(frame, button);
        // Waits for this click to show before the next one, or a slow click would be followed by
        // one too many.
        ASSERT_TRUE(pump_until([&] { return button->GetLabel() != before; })) << "the click did not arrive";
    }
    ASSERT_EQ(button->GetLabel(), label);
}

void type_into_enabled_value(MainFrame* frame, const wxString& text) {
    wxSpinCtrl* spin = nullptr;
    ASSERT_TRUE(pump_until([&] {
        for (wxWindow* child : frame->host_window()->GetChildren())
            if (auto* s = dynamic_cast<wxSpinCtrl*>(child); s && s->IsEnabled()) spin = s;
        return spin != nullptr;
    })) << "no value control is enabled";
    click_in_view(frame, spin);
    pump_until(nullptr, 100);
    // Selects the old value, so that the typed text replaces it instead of being added to it.
    spin->SetSelection(-1, -1);
    wxUIActionSimulator sim;
    sim.Text(text.utf8_str());
    sim.Char(WXK_TAB);
    pump_until(nullptr, 100);
}

wxString most_painted(wxScrolledWindow* view, const wxRect& area, const wxColour& left_out) {
    // `area` is in scrolled coordinates but the client DC counts from the visible corner: y 600
    // with the view scrolled by 500 pixels is read at 100.
    const wxPoint at = view->CalcScrolledPosition(area.GetPosition());
    wxBitmap pixels(area.width, area.height, 24);
    wxMemoryDC target(pixels);
    wxClientDC source(view);
    target.Blit(0, 0, area.width, area.height, &source, at.x, at.y);
    // The bitmap must leave the DC before its pixels are converted.
    target.SelectObject(wxNullBitmap);
    const wxImage image = pixels.ConvertToImage();
    std::map<wxString, int> counts;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            ++counts[wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)).GetAsString(wxC2S_HTML_SYNTAX)];
    const wxString skipped = left_out.IsOk() ? left_out.GetAsString(wxC2S_HTML_SYNTAX) : wxString();
    wxString most;
    // On a tie the colour that sorts first wins. The result is empty if the whole area has the
    // left-out colour.
    for (const auto& [colour, count] : counts)
        if (colour != skipped && (most.empty() || count > counts[most])) most = colour;
    return most;
}

wxString painted_behind(HexView* hex, size_t byte) {
    // Carries out pending repaints now; otherwise the pixels read could be those of the previous
    // state.
    hex->Update();
    return most_painted(hex, hex->byte_rect(byte));
}

void WindowTest::open(const std::string& lang, wxConfigBase* settings) {
    Options options;
    plugin_copy_ = fresh_plugin_copy();
    options.plugin_path = plugin_copy_;
    options.lang = lang;
    std::string error;
    // As the program does once per command, before the command runs.
    ASSERT_TRUE(set_panel_language(lang, workbench_locale_dir(), error)) << error;
    ASSERT_TRUE(open_session(options, session_, error)) << error;
    open_frame(settings);
}

void WindowTest::open_frame(wxConfigBase* settings) {
    // Without a store of the caller's, successive windows of one test share `settings_`, so a
    // later one finds what an earlier one saved.
    frame_ = new MainFrame(*session_.host, settings ? settings : &settings_);
    WindowDialogs& dialogs = frame_->dialogs();
    dialogs.ask_save = [this](wxWindow*, const wxString& action) {
        save_questions.push_back(action);
        // An unscripted question is still logged, and is answered with cancel.
        if (save_answers.empty()) return SaveChoice::cancel;
        const SaveChoice answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    };
    dialogs.choose_file = [this](wxWindow*, const wxString& title, const wxString&, const wxString&, bool) {
        file_questions.push_back(title);
        if (file_answers.empty()) return wxString();
        const wxString answer = file_answers.front();
        file_answers.pop_front();
        return answer;
    };
    dialogs.show_error = [this](wxWindow*, const wxString& message, const wxString&) { errors.push_back(message); };
    frame_->Move(0, 0);
    frame_->Show();
    frame_->Raise();
    pump_until(nullptr, 200);
}

void WindowTest::TearDown() {
    // Does nothing if the test has deleted the window itself, as the weak reference is null by
    // then.
    delete frame_.get();  // now, while the session it drives still exists
    if (!plugin_copy_.empty()) remove_plugin_copy(plugin_copy_);
}

std::string WindowTest::scratch(const std::string& name) const {
    // The process id keeps test programs running side by side apart. The same name gives the same
    // path again, so a test can call this once more to remove its file.
    return testing::TempDir() + "vaxo-window-" + std::to_string(getpid()) + "-" + name;
}

void show_tab(MainFrame* frame, const wxString& title) {
    wxNotebook* notebook = frame->notebook();
    for (size_t page = 0; page < notebook->GetPageCount(); ++page)
        if (notebook->GetPageText(page) == title) notebook->SetSelection(page);
    pump_until(nullptr, 100);
}
