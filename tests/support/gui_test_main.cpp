// Test main for every suite: wxWidgets is initialised as a GUI application (the
// suites run under Xvfb), and a wx assert fails the running test instead of
// opening a modal dialog that would block forever.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

void fail_on_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    ADD_FAILURE() << "wx assert at " << file << ":" << line << " in " << func << ": " << cond << " "
                  << msg;
}

}  // namespace

int main(int argc, char** argv) {
    wxSetAssertHandler(fail_on_assert);
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
        return 2;
    }
    wxInitAllImageHandlers();
    wxLog::SetActiveTarget(new wxLogStderr);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
