// The job run: a whole run of a long job against opening the same job, and
// the "Job run" tab's redraw after an edit of a long job against that of a
// short one (the tab draws only the columns on screen).
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "bench/bench_support.h"
#include <vaxo/qeltwx.h>
#include "hostside/formats/image_layout.h"
#include "hostside/drive/gui_pump.h"
#include "hostside/formats/job_file.h"
#include "hostside/host/controller_description.h"
#include "hostside/host/plugin_host.h"
#include "hostside/job/job_model.h"
#include "hostside/run/run_job.h"
#include "hostside/run/run_report.h"
#include "workbench/window/job_run_view.h"
#include <vaxo/output_flags.h>

namespace {

std::vector<uint8_t> image_of(std::initializer_list<std::pair<const char*, int64_t>> fields) {
    DecodedImage image = default_image();
    for (const auto& [name, value] : fields) find_field(image, name)->values.at(0) = value;
    return encode_image(image);
}

// Elements that set values, masks of a few bits and both modes of a laser
// port, in turn, on two controllers.
Job make_job(size_t count) {
    Job job;
    job.controllers = {{"A", make_controller(0, OUT_LASER1_VALUE | OUT_LASER1_BITS | OUT_DIGITAL8_1 | OUT_DIGITAL32)},
                       {"B", make_controller(1, OUT_ANALOG10_1 | OUT_DIGITAL16_1)}};
    const std::vector<uint8_t> images[] = {
        image_of({{"output_flags", OUT_LASER1_VALUE | OUT_DIGITAL32}, {"laser_value", 165},
                  {"digital32_value", 0x12345678}, {"digital32_mask", 0xFFFF}}),
        image_of({{"output_flags", OUT_DIGITAL8_1}, {"digital8_value", 0x05}, {"digital8_mask", 0x0F}}),
        image_of({{"output_flags", OUT_LASER1_BITS}, {"laser_bits_mask", 0x80}}),
        image_of({{"controller_index", 1}, {"output_flags", OUT_ANALOG10_1 | OUT_DIGITAL16_1}, {"analog10_value", 512},
                  {"digital16_value", 0x0100}, {"digital16_mask", 0x0300}}),
        image_of({{"output_flags", OUT_DIGITAL8_1}, {"digital8_value", 0x80}, {"digital8_mask", 0x80}}),
    };
    for (size_t k = 0; k < count; ++k) job.elements.push_back({"Element " + std::to_string(k + 1), images[k % 5]});
    return job;
}

// Each user names its own file: the tab's figure removes its file once read,
// and the runs' file must outlive it whatever order the figures run in.
std::string job_file(size_t count, const char* user) {
    const std::string path = "/tmp/vaxo-jobrun-bench-" + std::to_string(getpid()) + "-" + user + "-" +
                             std::to_string(count) + ".vxjob";
    std::string error;
    if (!save_job(path, make_job(count), error)) std::fprintf(stderr, "%s\n", error.c_str());
    return path;
}

struct Host {
    qeltTranslator translator;
    PluginHost host{plugin(), &translator};
};

// Opening: the file read, an element per job element created and loaded.
bool open_job(const std::string& path, Host& session, Job& job, benchmark::State& state) {
    std::string error;
    if (!load_job(path, job, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    session.host.report_controllers(job.controllers);
    return true;
}

BenchBody whole_run(const std::string& path) {
    return [path](benchmark::State& state) {
        for (auto _ : state) {
            Host session;
            Job job;
            if (!open_job(path, session, job, state)) break;
            JobRun run(job.controllers);
            std::string error;
            run_job(session.host, job.elements, run, error);
            benchmark::DoNotOptimize(format_job_run(run).size());
        }
    };
}

BenchBody opening(const std::string& path) {
    return [path](benchmark::State& state) {
        for (auto _ : state) {
            Host session;
            Job job;
            if (!open_job(path, session, job, state)) break;
            for (const JobElement& saved : job.elements) {
                int32_t status = 0;
                Element* element = session.host.create_element(saved.name, nullptr, status);
                session.host.load(*element, saved.image.data(), saved.image.size());
            }
        }
    };
}

// An edit of the last element of a job of `count` elements, shown in the
// tab: its packet asked for, its step replaced, the tab painted.
BenchBody tab_redraw(size_t count) {
    return [count](benchmark::State& state) {
        const std::string path = job_file(count, "tab");
        Host session;
        auto model = std::make_unique<JobModel>(session.host);
        std::string error;
        if (!model->open(path, error)) state.SkipWithError(error.c_str());
        std::remove(path.c_str());
        auto* frame = new wxFrame(nullptr, wxID_ANY, "job run", wxPoint(0, 0), wxSize(1000, 500));
        auto* view = new JobRunView(frame);
        frame->Show();
        // Until the window is on the screen: before that a paint is dropped.
        pump_until([view] { return view->IsShownOnScreen(); }, 200);
        pump_events(100);
        const size_t last = model->elements().size() - 1;
        model->show(last);
        Element& element = *model->elements()[last];
        PacketRun run = session.host.run(element);
        view->update(*model, &run, false);
        view->Update();
        const std::vector<uint8_t> edits[] = {
            image_of({{"output_flags", OUT_DIGITAL8_1}, {"digital8_value", 0x80}, {"digital8_mask", 0x90}}),
            image_of({{"output_flags", OUT_DIGITAL8_1}, {"digital8_value", 0x80}, {"digital8_mask", 0x80}}),
        };
        int turn = 0;
        for (auto _ : state) {
            session.host.load(element, edits[turn ^= 1]);
            run = session.host.run(element);
            view->update(*model, &run, false);
            view->Update();
        }
        frame->Destroy();
        pump_events(0);
        model.reset();
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (!start_toolkit(argv)) return 2;
    // The smoke run keeps them working on a short job.
    const size_t count = smoke_run(argc, argv) ? 500 : 50000;
    const std::string path = job_file(count, "runs");
    register_figure("job run of " + std::to_string(count) + " elements, against opening it", 3, whole_run(path),
                    opening(path), 3);
    register_figure("job run tab redraw after an edit, 50,000 elements against 500", 1.5,
                    tab_redraw(smoke_run(argc, argv) ? 1000 : 50000), tab_redraw(500));
    const int result = run_benchmarks(argc, argv);
    std::remove(path.c_str());
    stop_toolkit();
    return result;
}
