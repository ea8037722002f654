// Test main for the suites that must run without a display: wxWidgets is
// started as a console application, so nothing here can reach a toolkit.
#include <gtest/gtest.h>
#include <wx/app.h>

#include "hostside/drive/toolkit_start.h"
#include "tests/support/assert_fails_test.h"

int main(int argc, char** argv) {
    wxSetAssertHandler(fail_test_on_wx_assert);
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!start_console_toolkit(argv[0])) {
        fprintf(stderr, "cannot initialise wxWidgets\n");
        return 2;
    }
    const int result = RUN_ALL_TESTS();
    stop_toolkit();
    return result;
}
