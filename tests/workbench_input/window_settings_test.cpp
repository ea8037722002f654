// The window's own settings file: under the XDG configuration folder, made
// on a fresh account without a word on standard error, and holding the
// sash positions only of a window that was shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <wx/log.h>

#include "tests/workbench_input/window_fixture.h"
#include "workbench/window/window_settings.h"

namespace {

struct SettingsCase {
    const char* name;
    bool xdg_config_home;  // set; otherwise only HOME, so ~/.config
    bool shown;            // the window was shown before it closed
};
void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

class UserSettings : public WindowTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(UserSettings, GoToTheXdgFolderAndKeepOnlyAShownWindow) {
    const std::string home = scratch("home");
    ASSERT_EQ(std::system(("rm -rf '" + home + "' && mkdir -p '" + home + "'").c_str()), 0);
    setenv("HOME", home.c_str(), 1);
    if (GetParam().xdg_config_home)
        setenv("XDG_CONFIG_HOME", (home + "/settings").c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    const std::string folder = home + (GetParam().xdg_config_home ? "/settings" : "/.config") + "/vaxo-workbench";
    EXPECT_EQ(WindowSettings::user_file().utf8_string(), folder + "/vaxo-workbench.conf");

    open();
    delete frame_.get();
    delete wxLog::SetActiveTarget(new wxLogStderr);  // the captured stderr is written by a target of its own
    testing::internal::CaptureStderr();
    auto* frame = new MainFrame(*session_.host);  // the user's settings file
    if (GetParam().shown) {
        frame->Show();
        pump_until(nullptr, 200);
    }
    delete frame;
    pump_until(nullptr, 50);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "") << "a fresh account needs no message";

    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0) << "the folder is made";
    const std::string file = slurp(folder + "/vaxo-workbench.conf");
    EXPECT_EQ(file.find("panel_split") != std::string::npos, GetParam().shown) << file;
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Accounts, UserSettings,
                         testing::Values(SettingsCase{"xdg_shown", true, true},
                                         SettingsCase{"home_shown", false, true},
                                         SettingsCase{"xdg_never_shown", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
