#include "window_fixture.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include <wx/uiaction.h>

#include "support/plugin_loader.h"

void simulate_click(wxWindow* window) {
    wxUIActionSimulator sim;
    sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    pump_until(nullptr, 30);
    sim.MouseClick();
}

void simulate_key(int key, int modifiers) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WindowTest::open(const std::string& lang, wxConfigBase* settings) {
    Options options;
    options.plugin_path = default_plugin_path();
    options.lang = lang;
    std::string error;
    ASSERT_TRUE(open_session(options, session_, error)) << error;
    open_frame(settings);
}

void WindowTest::open_frame(wxConfigBase* settings) {
    frame_ = new MainFrame(*session_.host, settings ? settings : &settings_);
    WindowDialogs& dialogs = frame_->dialogs();
    dialogs.ask_save = [this](wxWindow*, const wxString& action) {
        save_questions.push_back(action);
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
    delete frame_.get();  // now, while the session it drives still exists
}

std::string WindowTest::scratch(const std::string& name) const {
    return testing::TempDir() + "vaxo-window-" + std::to_string(getpid()) + "-" + name;
}
