// The workbench window at scale: what one action costs in a job of 50,000
// elements against the same action in a job of one (or a few), so a cost
// that grows with the job shows as a ratio. The window is the real one, on
// the X server, driven through its own flows; a panel edit goes through the
// plug-in's event handler as a click would.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/eventfilter.h>
#include <wx/init.h>
#include "workbench/window/element_list.h"
#include <wx/memconf.h>
#include <wx/panel.h>

#include "bench/bench_support.h"
#include <vaxo/qeltwx.h>
#include "hostside/formats/image_layout.h"
#include "hostside/formats/job_file.h"
#include "hostside/job/job_model.h"
#include "hostside/drive/toolkit_events.h"
#include "hostside/host/plugin_host.h"
#include <vaxo/output_flags.h>
#include "workbench/window/hex_view.h"
#include "workbench/window/main_frame.h"
#include "workbench/window/panel_probe.h"

namespace {

// Job `variant` 1 differs from job 0 in every element's name and image, so
// that opening one over the other changes everything the window shows.
std::string job_file(size_t count, int variant = 0) {
    const std::string path = "/tmp/vaxo-window-bench-" + std::to_string(getpid()) + "-" + std::to_string(count) + "-" +
                             std::to_string(variant) + ".vxjob";
    Job job;
    job.controllers = builtin_controllers();
    DecodedImage decoded = default_image();
    if (variant) find_field(decoded, "output_flags")->values.at(0) = OUT_DIGITAL8_1;
    const std::vector<uint8_t> image = encode_image(decoded);
    const std::string name = variant ? "Other element " : "Element ";
    for (size_t k = 0; k < count; ++k) job.elements.push_back({name + std::to_string(k + 1), image});
    std::string error;
    if (!save_job(path, job, error)) std::fprintf(stderr, "%s\n", error.c_str());
    return path;
}

void settle() {
    for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);
}

// Sees every window's paint. The toolkit draws a top-level window in one
// pass per frame of its frame clock, and starts a frame no sooner than
// 1/60 s after the last: a change that comes sooner is drawn only when that
// interval is over.
class PaintWatch : public wxEventFilter {
public:
    PaintWatch() { wxEvtHandler::AddFilter(this); }
    ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_PAINT) {
            ++paints_;
            last_paint_ = std::chrono::steady_clock::now();
        }
        return Event_Skip;
    }

    // Runs the event loop until a paint comes after `change`, then until
    // nothing is left to do. False when none came within two seconds.
    template <class Change>
    bool change_painted(Change change) {
        const long before = paints_;
        change();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (paints_ == before && std::chrono::steady_clock::now() < give_up) wxTheApp->Yield(true);
        settle();
        return paints_ != before;
    }

    // Lets the frame interval after the last paint run out, so the next
    // change is drawn at once.
    void frame_interval_over() {
        while (std::chrono::steady_clock::now() - last_paint_ < std::chrono::milliseconds(18)) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    long paints_ = 0;
    std::chrono::steady_clock::time_point last_paint_;
};

// Times each change from the event to the window painted with it. Between
// two changes (untimed) the frame interval runs out and `between` runs: a
// figure whose changes waited for the frame clock on some iterations and not
// on others would measure the clock's phase, not the change.
template <class Change, class Between>
void time_painted(benchmark::State& state, Change change, Between between) {
    PaintWatch watch;
    watch.change_painted([] {});  // whatever was left to draw
    watch.frame_interval_over();
    for (auto _ : state) {
        if (!watch.change_painted(change)) {
            state.SkipWithError("the window was not painted after the change");
            break;
        }
        state.PauseTiming();
        between();
        settle();
        watch.frame_interval_over();
        state.ResumeTiming();
    }
}

// A shown window with a job of `count` elements: up to what a job file may
// hold opened from one, the rest duplicated.
struct Window {
    explicit Window(size_t count) {
        host.report_controllers(builtin_controllers());
        frame = new MainFrame(host, &settings);
        frame->Show();
        const std::string path = job_file(std::min<size_t>(count, 50000));
        std::string error;
        if (!frame->open_job(path, error)) std::fprintf(stderr, "%s\n", error.c_str());
        std::remove(path.c_str());
        while (host.elements().size() < count) frame->new_element();
        settle();
    }
    ~Window() {
        frame->Destroy();
        settle();
    }
    qeltTranslator translator;
    PluginHost host{plugin(), &translator};
    wxMemoryConfig settings;
    MainFrame* frame = nullptr;
};

// One click on a check box of the panel, as the plug-in receives it, and the
// window's refresh that follows, painted.
BenchBody edit_refresh(size_t count) {
    return [count](benchmark::State& state) {
        Window window(count);
        wxCheckBox* box = nullptr;
        for (wxCheckBox* b : panel_check_boxes(window.frame->host_window()))
            if (b->GetLabel() == "Digital 1 (8 Bit)") box = b;
        time_painted(state, [box] { click_check_box(box); }, [] {});
    };
}

BenchBody element_switch(size_t count) {
    return [count](benchmark::State& state) {
        Window window(count);
        const int rows[] = {0, static_cast<int>(count / 2)};
        int at = 0;
        // The list's own selection, as its key and click handling sets it:
        // the window follows through the list's selection event.
        ElementList* list = window.frame->element_list();
        time_painted(
            state,
            [&] {
                const int row = rows[at ^= 1];
                list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                if (window.frame->job().shown_row() != row) state.SkipWithError("the list's selection was not followed");
            },
            [] {});
    };
}

// New or Duplicate; the element is taken away again untimed.
BenchBody adding(size_t count, bool duplicate) {
    return [count, duplicate](benchmark::State& state) {
        Window window(count);
        time_painted(
            state,
            [&] {
                if (duplicate)
                    window.frame->duplicate_element();
                else
                    window.frame->new_element();
            },
            [&] { window.frame->undo(); });
    };
}

// Opening a job of `count` elements into a window that holds another of the
// same size: closing the old job is part of it. The two jobs take turns and
// differ in every element, so the window shows something new every time.
// The window is at rest first: the frames and idle work of its own first
// open (some 3.5 ms) are not the reopen's.
BenchBody reopening(size_t count) {
    return [count](benchmark::State& state) {
        Window window(count);
        const std::string paths[] = {job_file(count, 1), job_file(count, 0)};
        int turn = 0;
        PaintWatch watch;
        watch.change_painted([] {});  // whatever was left to draw
        watch.frame_interval_over();
        for (auto _ : state) {
            std::string error;
            window.frame->open_job(paths[turn], error);
            turn ^= 1;
            settle();
        }
        for (const std::string& path : paths) std::remove(path.c_str());
    };
}

// Its floor: what the host side alone does for the same, the file read and
// every element deleted, created and loaded, with no window.
BenchBody reopening_headless(size_t count) {
    return [count](benchmark::State& state) {
        const std::string paths[] = {job_file(count, 1), job_file(count, 0)};
        int turn = 0;
        qeltTranslator translator;
        PluginHost host{plugin(), &translator};
        auto open = [&] {
            Job job;
            std::string error;
            load_job(paths[turn], job, error);
            turn ^= 1;
            while (!host.elements().empty()) host.delete_element(host.elements().back().get());
            host.report_controllers(job.controllers);
            for (const JobElement& saved : job.elements) {
                int32_t status = 0;
                host.load(*host.create_element(saved.name, nullptr, status), saved.image.data(), saved.image.size());
            }
        };
        open();
        for (auto _ : state) open();
        for (const std::string& path : paths) std::remove(path.c_str());
    };
}

// From a new window to its first paint, with a job of `count` elements opened
// as the program opens one named on its command line: read while the window
// and its panel are built.
BenchBody first_paint(size_t count) {
    return [count](benchmark::State& state) {
        const std::string path = job_file(count);
        qeltTranslator translator;
        PluginHost host{plugin(), &translator};
        host.report_controllers(builtin_controllers());
        wxMemoryConfig settings;
        for (auto _ : state) {
            std::future<JobRead> reading = read_job_ahead(path);
            auto* frame = new MainFrame(host, &settings);
            frame->new_job();
            std::string error;
            frame->open_job(path, reading.get(), error);
            // The clock stops as the packet is painted: a yield returns only
            // once no frame is due, and while a list's scroll bar fades in
            // (only a list that scrolls has one) every frame takes its whole
            // interval, so the frames after the first would count too.
            bool painted = false;
            frame->packet_hex()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
                if (!painted) state.PauseTiming();
                painted = true;
                event.Skip();
            });
            frame->Show();
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!painted && std::chrono::steady_clock::now() < give_up) wxTheApp->Yield(true);
            if (!painted) {
                state.PauseTiming();
                state.SkipWithError("the window was not painted");
            }
            frame->Destroy();
            settle();
            state.ResumeTiming();
        }
        std::remove(path.c_str());
    };
}

size_t heap_in_use() { return mallinfo2().uordblks; }

// The window's heap per element against the host side's own (the host record,
// the plug-in's record) plus 1 KB.
void window_memory(benchmark::State& state, size_t count) {
    for (auto _ : state) {
        size_t small = 0, large = 0;
        {
            const size_t before = heap_in_use();
            Window one(1);
            small = heap_in_use() - before;
        }
        {
            const size_t before = heap_in_use();
            Window many(count);
            large = heap_in_use() - before;
        }
        size_t headless = 0;
        {
            qeltTranslator translator;
            PluginHost host{plugin(), &translator};
            host.report_controllers(builtin_controllers());
            const std::vector<uint8_t> image = encode_image(default_image());
            const size_t before = heap_in_use();
            for (size_t k = 0; k < count; ++k) {
                int32_t status = 0;
                Element* element = host.create_element("Element " + std::to_string(k + 1), nullptr, status);
                host.load(*element, image);
            }
            headless = heap_in_use() - before;
        }
        const double per_element = (static_cast<double>(large) - static_cast<double>(small)) / (count - 1);
        state.counters["ours_bytes"] = per_element;
        state.counters["floor_bytes"] = static_cast<double>(headless) / count + 1024;
    }
}

}  // namespace

int main(int argc, char** argv) {
    prefer_plain_scroll_bars();  // as the program does
    if (!start_toolkit(argv)) return 2;
    const bool smoke = smoke_run(argc, argv);
    const size_t big = smoke ? 2000 : 50000;
    const std::string n = std::to_string(big);
    // Each change waits for the frame clock (untimed): a fixed number of them
    // keeps the run short.
    const int changes = 40;
    register_figure("window: one edit's refresh, " + n + " elements against 1", 1.3, edit_refresh(big), edit_refresh(1),
                    0, changes);
    register_figure("window: element switch, " + n + " elements against 100", 1.3, element_switch(big),
                    element_switch(100), 0, changes);
    const size_t added = smoke ? 2000 : 55000;
    register_figure("window: New at " + std::to_string(added) + " elements against 2", 1.3, adding(added, false),
                    adding(2, false), 0, changes);
    register_figure("window: Duplicate at " + std::to_string(added) + " elements against 2", 1.3,
                    adding(added, true), adding(2, true), 0, changes);
    register_figure("window: reopening a job of " + n + " elements against the host side alone", 1.5,
                    reopening(big), reopening_headless(big), 9);
    register_figure("window: open to first paint, " + n + " elements against 1", 1.5, first_paint(big),
                    first_paint(1), 9);
    register_bytes_figure("window: memory per element beyond the host side's + 1 KB, " + n + " elements", 1.0,
                          [big](benchmark::State& state) { window_memory(state, big); });
    const int result = run_benchmarks(argc, argv);
    stop_toolkit();
    return result;
}
