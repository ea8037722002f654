// Test main for every suite: wxWidgets is initialised as a GUI application (the
// suites run under Xvfb), and a wx assert fails the running test instead of
// opening a modal dialog that would block forever.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>

#include "hostside/drive/toolkit_start.h"
#include "tests/support/assert_fails_test.h"

int main(int argc, char** argv) {
    wxSetAssertHandler(fail_test_on_wx_assert);
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    if (!start_gui_toolkit(argv[0])) {
        fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
        return 2;
    }
    wxLog::SetActiveTarget(new wxLogStderr);
    const int result = RUN_ALL_TESTS();
    stop_toolkit();
    return result;
}
