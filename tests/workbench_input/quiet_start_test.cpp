// The window starts without a complaint from the toolkit on standard error
// (GTK prints a critical for a control allocated below its minimum size).
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "tests/workbench_input/window_fixture.h"

namespace {

// Standard error (the descriptor GLib writes to) goes into a file until `text()`.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StandardErrorCapture() { restore(); }
    std::string text() {
        restore();
        const std::string all = slurp(path_);
        std::remove(path_.c_str());
        std::fputs(all.c_str(), stderr);  // still seen in the test's log
        return all;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

class QuietStart : public WindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(QuietStart, TheWindowOpensAndShowsAnElementWithoutAToolkitComplaint) {
    StandardErrorCapture capture(scratch("stderr.txt"));
    open(GetParam());
    pump_until(nullptr, 300);
    frame_->new_element();
    pump_until(nullptr, 200);
    frame_->fit_into(wxRect(0, 0, 1024, 768));
    pump_until(nullptr, 200);
    const std::string errors = capture.text();
    EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Gtk-WARNING"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Languages, QuietStart, testing::Values("en", "de"));

}  // namespace
