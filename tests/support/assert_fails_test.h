// A wx assert fails the running test instead of opening a modal dialog that
// would block forever: every test main installs this first.
#pragma once

#include <gtest/gtest.h>
#include <wx/debug.h>

inline void fail_test_on_wx_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                                   const wxString& msg) {
    ADD_FAILURE() << "wx assert at " << file << ":" << line << " in " << func << ": " << cond << " " << msg;
}
