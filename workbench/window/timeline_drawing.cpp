/*
 * Lays out a job run as rows and columns and paints it on whatever device context it is given.
 * timeline_rows decides which rows exist, and the same list must then go to timeline_size and
 * draw_timeline, which turn row and column indexes into pixels through the shared metrics.
 * draw_timeline fetches port states from the run and leaves each cell to draw_cell. Saving a
 * picture goes the same way with a view that covers everything, into a bitmap or an SVG scratch
 * file.
 */
#include "workbench/window/timeline_drawing.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "hostside/formats/output_file.h"
#include "hostside/formats/picture_file.h"
#include "hostside/run/run_report.h"
#include "workbench/window/window_text.h"

namespace {

const wxColour kBackground(255, 255, 255);
const wxColour kHeader(240, 240, 240);
const wxColour kHeading(226, 231, 240);
const wxColour kGrid(220, 220, 220);
// Besides the hatching, this grey draws the pulse row's idle line and the frame of a held value.
const wxColour kUnknown(170, 170, 170);
const wxColour kSetNow(24, 96, 196);
const wxColour kHeld(150, 185, 232);
const wxColour kValueNow(255, 221, 130);
const wxColour kValueHeld(255, 244, 214);
const wxColour kPulse(200, 40, 40);
const wxColour kSerial(30, 130, 60);
const wxColour kWarning(255, 200, 140);
const wxColour kSelected(255, 246, 200);
const wxColour kSelectedFrame(200, 110, 0);

// A controller index the run uses but has no entry for gives a null pointer, and the label then
// says so instead of a name.
wxString controller_label(const JobRun& run, uint32_t index) {
    const Controller* controller = run.controller(index);
    return with_values(_("controller %1 (%2)"),
                       {wxString::Format("%u", index),
                        controller ? wxString::FromUTF8(controller->label) : _("not configured")});
}

// Leaves its pen and brush selected in the DC; callers set their own before they draw anything
// else.
void hatch(wxDC& dc, const wxRect& rect) {
    dc.SetPen(wxPen(kUnknown));
    dc.SetBrush(wxBrush(kUnknown, wxBRUSHSTYLE_BDIAGONAL_HATCH));
    dc.DrawRectangle(rect);
}

// The text fitted into `width`, cut with an ellipsis.
wxString fitted(wxDC& dc, const wxString& text, int width) {
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, width);
}

// The first send on that line wins; null means the step sends nothing there.
const SerialSend* serial_at(const StepEffect& effect, int line) {
    for (const SerialSend& send : effect.serials)
        if (send.line == line) return &send;
    return nullptr;
}

// `state` is what the port holds as of step k, `written` what step k itself sets. Both are
// meaningful for bit and value rows only; for the other kinds they may be left over from an
// earlier row, so those cases must not read them.
void draw_cell(wxDC& dc, const JobRun& run, const TimelineRow& row, size_t k, const wxRect& cell,
               const PortState& state, const PortState& written) {
    const StepEffect& effect = run.step(k).effect;
    // A step whose status is not VAXO_OK, or which addresses another controller, sets nothing in
    // this row: its cell shows held values only.
    const bool here = effect.status == VAXO_OK && effect.controller == row.controller;
    switch (row.kind) {
        case TimelineRow::Kind::heading: break;
        case TimelineRow::Kind::bit: {
            const uint32_t bit = 1u << row.bit;
            // The known mask is tested before the value, since a bit that is not known has no
            // level to show.
            if (!(state.known & bit)) {
                hatch(dc, cell.Deflate(1, 3));
                break;
            }
            const wxColour colour = (here && (written.known & bit)) ? kSetNow : kHeld;
            dc.SetPen(wxPen(colour));
            dc.SetBrush(wxBrush(colour));
            // A set bit is a filled block, a cleared one a 2-pixel line near the cell's bottom. In
            // the default 72 by 18 cell the block is 70 by 12, so neighbouring steps read as a
            // trace.
            if (state.value & bit)
                dc.DrawRectangle(cell.x + 1, cell.y + 3, cell.width - 2, cell.height - 6);
            else
                dc.DrawRectangle(cell.x + 1, cell.GetBottom() - 4, cell.width - 2, 2);
            break;
        }
        case TimelineRow::Kind::value: {
            const wxRect box = cell.Deflate(1, 2);
            // One known bit is enough to show the value; only an entirely unknown port is hatched.
            if (!state.known) {
                hatch(dc, box);
                break;
            }
            const bool now = here && written.known;
            dc.SetPen(wxPen(now ? kSelectedFrame : kUnknown));
            dc.SetBrush(wxBrush(now ? kValueNow : kValueHeld));
            dc.DrawRectangle(box);
            dc.SetTextForeground(*wxBLACK);
            const wxString text = wxString::FromUTF8(port_state_text(row.port, state));
            dc.DrawText(fitted(dc, text, box.width - 4), box.x + 3, box.y + 1);
            break;
        }
        case TimelineRow::Kind::pulse: {
            dc.SetPen(wxPen(kPulse, 2));
            if (here && effect.pulse) {
                // The pulse has a fixed width of 4 pixels whatever its duration, which is given as
                // text: 1500 us reads "1.5 ms".
                const int x = cell.x + 6;
                dc.DrawLine(cell.x + 1, cell.GetBottom() - 2, x, cell.GetBottom() - 2);
                dc.DrawLine(x, cell.GetBottom() - 2, x, cell.y + 2);
                dc.DrawLine(x, cell.y + 2, x + 4, cell.y + 2);
                dc.DrawLine(x + 4, cell.y + 2, x + 4, cell.GetBottom() - 2);
                dc.DrawLine(x + 4, cell.GetBottom() - 2, cell.GetRight(), cell.GetBottom() - 2);
                dc.SetTextForeground(kPulse);
                const wxString text = wxString::Format("%g ms", effect.pulse_us / 1000.0);
                dc.DrawText(fitted(dc, text, cell.width - 14), x + 7, cell.y + 1);
            } else {
                dc.SetPen(wxPen(kUnknown));
                // A line stops short of its end point, so it runs one pixel past the right edge to
                // join the next cell's line without a gap.
                dc.DrawLine(cell.x, cell.GetBottom() - 2, cell.GetRight() + 1, cell.GetBottom() - 2);
            }
            break;
        }
        case TimelineRow::Kind::serial: {
            // For serial rows `port` holds the serial line's index, not a row of kRunPorts.
            const SerialSend* send = here ? serial_at(effect, row.port) : nullptr;
            if (!send) break;
            const wxRect box = cell.Deflate(1, 2);
            dc.SetPen(wxPen(kSerial));
            dc.SetBrush(wxBrush(wxColour(225, 245, 228)));
            dc.DrawRectangle(box);
            dc.SetTextForeground(kSerial);
            const wxString text = wxString::FromUTF8(escape_text(send->text));
            dc.DrawText(fitted(dc, text, box.width - 4), box.x + 3, box.y + 1);
            break;
        }
    }
}

}  // namespace

// Each controller gives a heading, then its driven ports in kRunPorts order, its pulse and its
// serial lines. Outputs the run never drives get no row. The bit rows of one port stay next to
// each other, which draw_timeline relies on to look up a port's state once.
std::vector<TimelineRow> timeline_rows(const JobRun& run) {
    std::vector<TimelineRow> rows;
    using Kind = TimelineRow::Kind;
    for (uint32_t c : run.controllers_used()) {
        rows.push_back({Kind::heading, c, 0, 0, controller_label(run, c)});
        for (int p = 0; p < kRunPortCount; ++p) {
            if (!run.drives(c, p)) continue;
            const RunPort& port = kRunPorts[p];
            if (!port.bit_rows) {
                rows.push_back({Kind::value, c, p, 0, port.name});
                continue;
            }
            // Highest bit first: a port that drives only bits 0 and 3 gets the row for bit 3 above
            // the row for bit 0.
            for (int bit = port_width(port) - 1; bit >= 0; --bit)
                if (run.drives_bit(c, p, bit))
                    rows.push_back({Kind::bit, c, p, bit,
                                    wxString(port.name) + " " + with_values(_("bit %1"), {wxString::Format("%d", bit)})});
        }
        if (run.fires_pulse(c)) rows.push_back({Kind::pulse, c, 0, 0, "PULSE"});
        for (int line = 0; line < 2; ++line)
            if (run.sends_serial(c, line)) rows.push_back({Kind::serial, c, line, 0, kRunSerials[line].name});
    }
    return rows;
}

// With the default metrics, 10 steps and 5 rows need 170 + 10 * 72 = 890 by 36 + 5 * 18 = 126
// pixels.
wxSize timeline_size(const JobRun& run, const std::vector<TimelineRow>& rows, const TimelineMetrics& metrics) {
    return wxSize(metrics.label_width + static_cast<int>(run.size()) * metrics.column_width,
                  metrics.header_height + static_cast<int>(rows.size()) * metrics.row_height);
}

// Painting runs from back to front: heading bands, then each column with its header and cells, and
// the label column last. Changing that order would let cells cover the labels or a selected
// column's fill cover its own cells.
void draw_timeline(wxDC& dc, const JobRun& run, const std::vector<TimelineRow>& rows, const TimelineView& view,
                   const TimelineMetrics& m) {
    dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
    dc.SetBackground(wxBrush(kBackground));
    dc.Clear();
    const size_t end = std::min(view.end_column, run.size());
    // Positions count from the first visible column or row, so k and r must not lie below them, or
    // the unsigned difference wraps. With first_column 10, column 12 starts at 170 + 2 * 72 = 314.
    const auto column_x = [&](size_t k) { return m.label_width + static_cast<int>(k - view.first_column) * m.column_width; };
    const auto row_y = [&](size_t r) { return m.header_height + static_cast<int>(r - view.first_row) * m.row_height; };
    // The extra row covers one that is cut off at the bottom: a height of 200 gives (200 - 36) /
    // 18 = 9 whole rows and draws 10. The max keeps an area lower than the header from turning
    // into a huge unsigned count.
    const size_t end_row = std::min(rows.size(), view.first_row + static_cast<size_t>(std::max(0, view.area.y - m.header_height)) / m.row_height + 1);

    // Row backgrounds: the controllers' headings across the whole width.
    for (size_t r = view.first_row; r < end_row; ++r)
        if (rows[r].kind == TimelineRow::Kind::heading) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(kHeading));
            dc.DrawRectangle(0, row_y(r), view.area.x, m.row_height);
        }
    for (size_t k = view.first_column; k < end; ++k) {
        const int x = column_x(k);
        const wxRect column(x, 0, m.column_width, view.area.y);
        if (static_cast<long>(k) == view.selected) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(kSelected));
            dc.DrawRectangle(column);
        }
        // The header: the step, the name, a warning mark.
        const RunStep& step = run.step(k);
        const wxRect head(x, 0, m.column_width, m.header_height);
        dc.SetPen(wxPen(kGrid));
        // A warning outranks the selection in the header; the selected column is still
        // recognisable by its fill and frame.
        dc.SetBrush(wxBrush(!step.warnings.empty() ? kWarning : static_cast<long>(k) == view.selected ? kSelected : kHeader));
        dc.DrawRectangle(head);
        dc.SetTextForeground(*wxBLACK);
        // Steps are counted from 1 on screen, from 0 in the run.
        dc.DrawText(wxString::Format("%zu", k + 1) + (step.warnings.empty() ? "" : "  !"), x + 3, 2);
        dc.DrawText(fitted(dc, wxString::FromUTF8(step.name), m.column_width - 6), x + 3, m.header_height / 2);
        dc.SetPen(wxPen(kGrid));
        dc.DrawLine(x + m.column_width - 1, m.header_height, x + m.column_width - 1, view.area.y);

        // The cache holds one port's state for this column, so eight bit rows of a port cost one
        // lookup. It starts afresh for each step because the state depends on k, and port -1
        // matches no row, which forces the first lookup.
        uint32_t cached_controller = 0;
        int cached_port = -1;
        PortState state, written;
        for (size_t r = view.first_row; r < end_row; ++r) {
            const TimelineRow& row = rows[r];
            // Pulse and serial rows stay out of the cache, because their `port` does not name a
            // port.
            if (row.kind == TimelineRow::Kind::bit || row.kind == TimelineRow::Kind::value) {
                if (row.port != cached_port || row.controller != cached_controller) {
                    state = run.state(row.controller, row.port, static_cast<long>(k));
                    written = run.written(k, row.port);
                    cached_port = row.port;
                    cached_controller = row.controller;
                }
            }
            draw_cell(dc, run, row, k, wxRect(x, row_y(r), m.column_width, m.row_height), state, written);
        }
        // The frame comes after the cells, with a transparent brush, so that it lies over them
        // without hiding them.
        if (static_cast<long>(k) == view.selected) {
            dc.SetPen(wxPen(kSelectedFrame, 2));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(column.Deflate(1, 0));
        }
    }
    // The labels, over whatever scrolled beneath them.
    dc.SetPen(wxPen(kGrid));
    dc.SetBrush(wxBrush(kHeader));
    dc.DrawRectangle(0, 0, m.label_width, view.area.y);
    dc.SetTextForeground(*wxBLACK);
    for (size_t r = view.first_row; r < end_row; ++r) {
        const TimelineRow& row = rows[r];
        // The plain font is kept and put back after each row, or the labels below a heading would
        // turn bold too.
        wxFont font = dc.GetFont();
        if (row.kind == TimelineRow::Kind::heading) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(kHeading));
            dc.DrawRectangle(0, row_y(r), m.label_width, m.row_height);
            dc.SetFont(font.Bold());
        }
        dc.DrawText(fitted(dc, row.label, m.label_width - 8), 4, row_y(r) + 2);
        dc.SetFont(font);
    }
    dc.SetPen(wxPen(kGrid));
    dc.DrawLine(0, m.header_height - 1, view.area.x, m.header_height - 1);
}

namespace {

// The extension's case does not matter: "run.SVG" counts as well.
bool is_svg(const std::string& path) { return wxFileName(wxString::FromUTF8(path)).GetExt().Lower() == "svg"; }

}  // namespace

bool check_timeline_picture_path(const std::string& path, std::string& error) {
    // SVG is tested first because check_picture_path knows the raster formats only; the suffix
    // added below completes its message with the one format it leaves out.
    if (is_svg(path) || check_picture_path(path, error)) return true;
    error += " or svg";
    return false;
}

// The name and the number of steps are checked before anything is drawn, so a refused job costs no
// bitmap and no scratch file.
bool save_timeline_picture(const JobRun& run, long selected, const std::string& path, std::string& error) {
    if (!check_timeline_picture_path(path, error)) return false;
    const bool svg = is_svg(path);
    // The limit bounds the picture's width: 400 columns already make a bitmap of 170 + 400 * 72 =
    // 28970 pixels.
    const size_t limit = svg ? kSvgPictureColumns : kRasterPictureColumns;
    if (run.size() > limit) {
        error = path + ": the job has " + std::to_string(run.size()) + " elements; a " + (svg ? "SVG" : "raster") +
                " picture holds at most " + std::to_string(limit) + " (the VCD holds any number)";
        return false;
    }
    const std::vector<TimelineRow> rows = timeline_rows(run);
    const TimelineMetrics metrics;
    const wxSize size = timeline_size(run, rows, metrics);
    TimelineView view;
    view.end_column = run.size();
    view.selected = selected;
    // With the whole size as its area and both first indexes left at 0, the view takes in every
    // row and column.
    view.area = size;
    if (!svg) {
        wxBitmap bitmap(size.x, size.y, 24);
        {
            // The DC has the bitmap selected while it lives; the block ends it before the bitmap
            // is converted.
            wxMemoryDC dc(bitmap);
            draw_timeline(dc, run, rows, view, metrics);
        }
        return save_picture(bitmap.ConvertToImage(), path, error);
    }
    // The SVG context writes a file of its own; it goes to a scratch file
    // and from there to `path` atomically.
    const wxString scratch = wxFileName::CreateTempFileName("vaxo-timeline");
    if (scratch.empty()) {
        error = path + ": cannot create a scratch file";
        return false;
    }
    {
        // The closing tags are written when this DC is destroyed, so the block must end before the
        // file is read back.
        wxSVGFileDC dc(scratch, size.x, size.y, 72, "vaxo-workbench job run");
        draw_timeline(dc, run, rows, view, metrics);
    }
    std::ifstream in(scratch.fn_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    // Removed before the result is written, so the scratch file does not stay behind when that
    // write fails.
    wxRemoveFile(scratch);
    return write_file_atomic(path, text.str(), error);
}
