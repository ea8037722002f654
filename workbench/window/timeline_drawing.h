// The job run drawn as a timeline: one column per element, headed by its
// step and name; one row per driven output of each controller the job uses
// (a row per driven bit for the digital outputs, a stepped trace with the
// number for values), the pulse and the serial texts marked at their step.
// Unknown is hatched; what a step itself sets is drawn darker than what it
// keeps. The window's tab draws only the columns on screen; pictures draw
// them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "hostside/run/job_run.h"

class wxDC;

struct TimelineRow {
    enum class Kind { heading, bit, value, pulse, serial };
    Kind kind = Kind::heading;
    uint32_t controller = 0;
    int port = 0;  // kRunPorts row (bit, value) or serial line
    int bit = 0;
    wxString label;
};

struct TimelineMetrics {
    int label_width = 170;
    int column_width = 72;
    int header_height = 36;
    int row_height = 18;
};

std::vector<TimelineRow> timeline_rows(const JobRun& run);

// The whole timeline's size in pixels.
wxSize timeline_size(const JobRun& run, const std::vector<TimelineRow>& rows, const TimelineMetrics& metrics);

// What to draw: the columns first_column..end_column-1 and the rows from
// first_row on, the label column and the header staying in place; the
// selected step (-1: none) is marked.
struct TimelineView {
    size_t first_column = 0;
    size_t end_column = 0;
    size_t first_row = 0;
    long selected = -1;
    wxSize area;  // the pixels to fill
};

void draw_timeline(wxDC& dc, const JobRun& run, const std::vector<TimelineRow>& rows, const TimelineView& view,
                   const TimelineMetrics& metrics = TimelineMetrics());

// The most elements a picture holds: PNG and other raster formats, SVG.
constexpr size_t kRasterPictureColumns = 400;
constexpr size_t kSvgPictureColumns = 5000;

// Writes the whole timeline as a picture: SVG for ".svg", otherwise the
// raster format of the extension (picture_file.h). Needs the GUI. False with
// `error` set; nothing is written then.
bool save_timeline_picture(const JobRun& run, long selected, const std::string& path, std::string& error);
// The check of the name it makes first, for callers that refuse a name
// before they run the job.
bool check_timeline_picture_path(const std::string& path, std::string& error);
