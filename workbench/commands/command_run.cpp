// run: the job's elements through the plug-in, one after the other, and what
// the controllers' outputs are after each.
#include "workbench/commands/commands.h"
#include "workbench/commands/session.h"
#include "hostside/formats/job_file.h"
#include "hostside/formats/output_file.h"
#include "hostside/run/run_job.h"
#include "hostside/run/run_report.h"
#include "hostside/run/run_vcd.h"
#include "workbench/window/timeline_drawing.h"

namespace {

// Looks the name up with find because `options` is const, so operator[] is not available. An
// option that was not given and one given with an empty value both come back as "", which the
// callers take as not asked for.
std::string own_option(const Options& options, const char* name) {
    auto found = options.own.find(name);
    return found == options.own.end() ? std::string() : found->second;
}

}  // namespace

// Tests the same entry that command_run tests before it draws, so a display is there whenever a
// picture is made. The two conditions must stay alike.
bool run_needs_display(const Options& options) { return !own_option(options, "picture").empty(); }

std::string run_usage_text() {
    return "\nEvery output of every controller starts unknown; each element's packet, as the\n"
           "plug-in builds it, is applied in list order to the controller it names. The\n"
           "text has one line per element with what it changes and its warnings, then the\n"
           "final state of every output the job drove (x: a bit nothing has set yet).\n"
           "The controllers are the job's own unless --controllers names others.\n"
           "A picture holds at most " + std::to_string(kRasterPictureColumns) + " elements (SVG: " +
           std::to_string(kSvgPictureColumns) + "); the VCD any number.";
}

int command_run(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& path = options.args[0];
    std::string error;
    const std::string picture = own_option(options, "picture");
    // Checked before anything is loaded, so a picture path that cannot be used stops the command
    // before the plug-in has run the job.
    if (!picture.empty() && !check_timeline_picture_path(picture, error)) return fail(err, error);
    Job job;
    if (!load_job(path, job, error)) return fail(err, error);
    // Overwrites the job's own set in place. This has to come before open_session and JobRun,
    // which both take job.controllers; later, the session and the run would work from different
    // sets.
    if (!options.controllers_file.empty() && !load_controller_file(options.controllers_file, job.controllers, error))
        return fail(err, error);
    Session session;
    if (!open_session(options, session, error, &job.controllers)) return fail(err, error);
    JobRun run(job.controllers);
    if (!run_job(*session.host, job.elements, run, error)) return fail(err, path + ": " + error);

    const std::string vcd = own_option(options, "vcd");
    if (!vcd.empty() && !write_file_atomic(vcd, job_run_vcd(run), error)) return fail(err, error);
    // Both files are written before any text goes to `out`, so a failure here leaves `out` empty,
    // though a VCD already written stays.
    if (!picture.empty() && !save_timeline_picture(run, -1, picture, error)) return fail(err, error);
    if (options.json) {
        Json document = {{"job", path}};
        document.update(job_run_json(run));
        out << json_document(document);
    } else {
        out << path << ": " << run.size() << " elements\n" << format_job_run(run);
    }
    return 0;
}
