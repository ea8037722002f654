/*
 * Shows a list of outputs as rows of lamps, bars, pulses and terminal texts in a scrolled window.
 * show() stores the list and has relayout() compute one rectangle per output; painting only reads
 * those rectangles and the measured text sizes. Hence rows_ must match outputs_ entry for entry,
 * and any change to the outputs or the window's size has to go through relayout() before the next
 * paint. Layout and painting share the helpers that place lamps and terminal text, so the room
 * reserved is the room drawn in.
 */
#include "workbench/window/virtual_controller.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "workbench/window/view_painting.h"
#include "workbench/window/window_text.h"

namespace {

constexpr int kMargin = 6;
constexpr int kRowHeight = 22;
constexpr int kLamp = 14;            // a lamp's box; lamps sit kLamp + 1 apart
constexpr int kLampsPerLine = 16;
constexpr int kContentWidth = kLampsPerLine * (kLamp + 1);  // every kind of row draws this wide
constexpr int kBarWidth = 150;
constexpr int kTimelineWidth = 160;
constexpr int kTerminalWidth = kContentWidth;
constexpr int kColumnGap = 24;

// Rounded up, and at least one line even without lamps: 16 lamps take one line, 17 take two.
int lamp_lines(const VirtualOutput& out) {
    return std::max<int>(1, (static_cast<int>(out.lamps.size()) + kLampsPerLine - 1) / kLampsPerLine);
}

// A greyed row of lamps says "not offered" like a bar: beside eight lamps,
// below a longer row.
bool lamps_note_below(const VirtualOutput& out) {
    return out.kind == VirtualOutput::Kind::lamps && !out.offered && out.lamps.size() > 8;
}

// The height of the content alone; relayout() adds what a label above it, a note below it or a
// longer terminal text needs. Sixteen lamps give 18 + 2 = 20 pixels, 32 give 38. The 14 extra
// pixels of a pulse hold its ticks and their texts.
int row_height(const VirtualOutput& out) {
    if (out.kind == VirtualOutput::Kind::lamps) return lamp_lines(out) * (kLamp + 4) + 2;
    if (out.kind == VirtualOutput::Kind::pulse) return kRowHeight + 14;
    return kRowHeight;
}

// A serial text laid out in character cells: printable characters one cell
// each, a control byte's label its length plus one; a label never breaks
// across lines, a run of text does.
struct PlacedPiece {
    wxString text;
    bool control;
    int line, column;
};

// Both relayout() and draw_terminal() call this with the same cell count, so the line count behind
// a row's height is the one that gets drawn. Empty input gives no pieces.
std::vector<PlacedPiece> place_terminal(const std::string& bytes, int cells_per_line) {
    std::vector<PlacedPiece> placed;
    int line = 0, column = 0;
    for (const TerminalPiece& piece : terminal_pieces(bytes)) {
        if (piece.control) {
            const int width = static_cast<int>(piece.text.length()) + 1;
            // With 10 cells to a line and column at 8, a three-letter label needs 4 cells and
            // moves to the next line. A label already at column 0 stays even when it is wider than
            // the line, as moving it would only leave an empty line.
            if (column > 0 && column + width > cells_per_line) ++line, column = 0;
            placed.push_back({piece.text, true, line, column});
            column += width;
            continue;
        }
        for (size_t at = 0; at < piece.text.length();) {
            // Wrapping waits until there is more text to place, so a text that exactly fills its
            // line adds no empty one. It also keeps `take` above zero, without which the loop
            // would not end.
            if (column >= cells_per_line) ++line, column = 0;
            const size_t take = std::min<size_t>(piece.text.length() - at, cells_per_line - column);
            placed.push_back({piece.text.Mid(at, take), false, line, column});
            column += static_cast<int>(take);
            at += take;
        }
    }
    return placed;
}

// 1500 us reads "1.500 ms".
wxString milliseconds(uint32_t us) { return wxString::Format("%.3f ms", us / 1000.0); }

}  // namespace

const wxColour VirtualController::kSetColour(40, 160, 60);
const wxColour VirtualController::kClearedColour(200, 50, 40);
// The grey serves rows that are not offered, in the bars, pulses and terminal frames as well as
// the lamps.
const wxColour VirtualController::kGreyColour(200, 200, 200);
const wxColour VirtualController::kUnchangedColour(228, 228, 228);

VirtualController::VirtualController(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY) {
    // wxAutoBufferedPaintDC requires this style: the paint handler fills the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    SetScrollRate(10, 10);
    Bind(wxEVT_PAINT, &VirtualController::OnPaint, this);
    // The rows flow into as many columns as the width holds.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skipped so that the scrolled window's own size handling still runs.
        event.Skip();
        relayout();
        Refresh();
    });
}

// The layout measures the symbols through this function and the paint draws them through it, so
// the centring holds when a symbol changes.
wxString VirtualController::lamp_symbol(LampState state) {
    switch (state) {
        case LampState::set: return "1";
        case LampState::cleared: return "0";
        default: return "-";
    }
}

void VirtualController::show(std::vector<VirtualOutput> outputs) {
    // The same rows again (another job opened over one like it, an edit that
    // changed no output) draw nothing new.
    if (outputs == outputs_) return;
    outputs_ = std::move(outputs);
    relayout();
    Refresh();
}

// What the layout measures: the labels and the few fixed texts and fonts.
// Measured again only when the labels change (another controller set), not
// for every packet.
void VirtualController::measure_texts() {
    // Each text is measured in the font it is later drawn in: the window font, the small bold one
    // for the lamps and the 9-point teletype one for the terminal. A font changed in a drawing
    // method has to change here too.
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    measured_labels_.clear();
    label_width_ = 0;
    label_height_ = 0;
    for (const VirtualOutput& out : outputs_) {
        const wxSize extent = dc.GetTextExtent(out.label);
        label_width_ = std::max(label_width_, extent.x);
        label_height_ = std::max(label_height_, extent.y);
        measured_labels_.push_back(out.label);
    }
    // The gap between a label and its content. A stacked layout has no such gap and takes the 12
    // off again.
    label_width_ += 12;
    // A bar's number or "not offered" follows the bar, a pulse's duration its timeline.
    texts_width_ = 0;
    for (const wxString& text : {wxString(_("not offered")), wxString(_("not set")), wxString("65535 / 65535")})
        texts_width_ = std::max(texts_width_, kBarWidth + 8 + dc.GetTextExtent(text).x);
    text_height_ = dc.GetTextExtent("M").y;
    // The lamp symbols: a paint draws every lamp in view.
    dc.SetFont(GetFont().Smaller().Bold());
    for (LampState state : {LampState::set, LampState::cleared, LampState::unchanged})
        symbol_extents_[static_cast<size_t>(state)] = dc.GetTextExtent(lamp_symbol(state));
    dc.SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    mono_cell_ = dc.GetTextExtent("M");
    measured_ = true;
}

// The flag matters while there are no outputs: two empty label lists are equal, yet the fonts
// would still be unmeasured. Labels are compared in order, so swapped rows measure again.
bool VirtualController::texts_measured() const {
    if (!measured_ || measured_labels_.size() != outputs_.size()) return false;
    for (size_t i = 0; i < outputs_.size(); ++i)
        if (measured_labels_[i] != outputs_[i].label) return false;
    return true;
}

// Works in three passes: the sizes shared by all rows, the height of each row, then their
// distribution over the columns. It runs on every resize too, which is why the texts are measured
// only when needed.
void VirtualController::relayout() {
    if (!texts_measured()) measure_texts();
    const int label_height = label_height_;
    const int content_width = std::max(kContentWidth, texts_width_);
    // Where the width holds no label beside its content, the label goes above it.
    stacked_ = GetClientSize().x - 2 * kMargin < label_width_ + content_width;
    // The content's offset within its row, the same for every row; lamp_rect() and OnPaint() add
    // it to the row's corner.
    content_offset_ = stacked_ ? wxPoint(0, label_height + 2) : wxPoint(label_width_, 0);
    std::vector<int> heights;
    for (const VirtualOutput& out : outputs_) {
        int height = row_height(out);
        if (lamps_note_below(out)) height += label_height + 2;
        if (out.kind == VirtualOutput::Kind::terminal && out.active) {
            int lines = 1;
            // Lines count from 0, hence the + 1. The 6 pixels added below are the margin around
            // the text, which draw_terminal() starts 3 pixels down.
            for (const PlacedPiece& piece : place_terminal(out.text, terminal_cells())) lines = std::max(lines, piece.line + 1);
            height = std::max(height, lines * mono_cell_.y + 6);
        }
        heights.push_back(height + content_offset_.y);
    }
    const int column_width = stacked_ ? std::max(label_width_ - 12, content_width) : label_width_ + content_width;
    // A gap is added to the width because n columns have only n - 1 gaps. With columns of 350 and
    // a client width of 750, (738 + 24) / 374 gives 2. A window narrower than one column still
    // gets one and scrolls sideways.
    const int columns = std::max(1, (GetClientSize().x - 2 * kMargin + kColumnGap) / (column_width + kColumnGap));
    int total = 0;
    for (int height : heights) total += height + 4;
    // Columns of about equal height, rows kept in their order.
    const int target = (total + columns - 1) / columns;
    rows_.clear();
    int column = 0, y = kMargin, tallest = 0;
    for (int height : heights) {
        // Four rows of 22 count as 4 * 26 = 104, which makes the target 52 for two columns. The
        // third row would reach 52 + 22 = 74 and opens the second column. The first test keeps a
        // row higher than the target from leaving an empty column behind, and the last column
        // takes whatever remains.
        if (y > kMargin && y - kMargin + height > target && column + 1 < columns) {
            ++column;
            y = kMargin;
        }
        rows_.emplace_back(kMargin + column * (column_width + kColumnGap), y, column_width, height);
        y += height + 4;
        tallest = std::max(tallest, y);
    }
    SetVirtualSize(2 * kMargin + columns * column_width + (columns - 1) * kColumnGap, tallest + kMargin);
}

// A cell 8 pixels wide gives (240 - 8) / 8 = 29 cells. The inner max prevents a division by zero,
// and the outer one keeps at least 8 cells for a very wide font.
int VirtualController::terminal_cells() const { return std::max(8, (kTerminalWidth - 8) / std::max(1, mono_cell_.x)); }

// An index past the last row gives an empty rectangle, not an error.
wxRect VirtualController::row_rect(size_t row) const { return row < rows_.size() ? rows_[row] : wxRect(); }

wxRect VirtualController::lamp_rect(size_t row, size_t lamp) const {
    if (row >= rows_.size()) return wxRect();
    const wxRect& r = rows_[row];
    const int line = static_cast<int>(lamp) / kLampsPerLine, column = static_cast<int>(lamp) % kLampsPerLine;
    return wxRect(r.x + content_offset_.x + column * (kLamp + 1), r.y + content_offset_.y + 2 + line * (kLamp + 4), kLamp,
                  kLamp);
}

void VirtualController::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // Shifts the DC by the scroll position, so everything below draws in the coordinates of rows_.
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // Set once for all rows: a drawing method that selects another font must put this one back, or
    // the next row's label comes out in it.
    dc.SetFont(GetFont());
    if (outputs_.empty()) {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        dc.DrawText(_("No packet: no element is selected."), kMargin, kMargin);
        return;
    }
    // Only the rows in the part to paint: most of them are usually scrolled away.
    const wxRect to_paint = area_to_paint(*this);
    for (size_t i = 0; i < outputs_.size(); ++i) {
        const VirtualOutput& out = outputs_[i];
        const wxRect& area = rows_[i];
        if (!wxRect(area).Inflate(kMargin).Intersects(to_paint)) continue;
        dc.SetTextForeground(out.offered ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        draw_text(dc, out.label, area.x, area.y + 2);
        // Lamps take the row's index because lamp_rect() finds their places; the other kinds need
        // only their content's rectangle.
        if (out.kind == VirtualOutput::Kind::lamps)
            draw_lamps(dc, i, out);
        else
            draw_row(dc, out, wxRect(area.x + content_offset_.x, area.y + content_offset_.y, area.width - content_offset_.x,
                                     area.height - content_offset_.y));
    }
}

void VirtualController::draw_row(wxDC& dc, const VirtualOutput& out, const wxRect& area) const {
    switch (out.kind) {
        case VirtualOutput::Kind::bar: draw_bar(dc, out, area); break;
        case VirtualOutput::Kind::pulse: draw_pulse(dc, out, area); break;
        case VirtualOutput::Kind::terminal: draw_terminal(dc, out, area); break;
        default: break;
    }
}

void VirtualController::draw_lamps(wxDC& dc, size_t row, const VirtualOutput& out) const {
    const wxFont small = GetFont().Smaller().Bold();
    dc.SetFont(small);
    for (size_t i = 0; i < out.lamps.size(); ++i) {
        const wxRect box = lamp_rect(row, i);
        const LampState state = out.lamps[i];
        wxColour fill = state == LampState::set ? kSetColour : state == LampState::cleared ? kClearedColour : kUnchangedColour;
        wxColour ink = state == LampState::unchanged ? wxColour(90, 90, 90) : *wxWHITE;
        if (!out.offered) {
            // A row that is not offered keeps its symbols but loses the colours: set and cleared
            // share one grey, and unchanged is paler.
            fill = state == LampState::unchanged ? wxColour(245, 245, 245) : kGreyColour;
            ink = wxColour(150, 150, 150);
        }
        dc.SetPen(wxPen(out.offered ? wxColour(90, 90, 90) : kGreyColour));
        dc.SetBrush(wxBrush(fill));
        dc.DrawEllipse(box);
        dc.SetTextForeground(ink);
        const wxString symbol = lamp_symbol(state);
        const wxSize extent = symbol_extents_[static_cast<size_t>(state)];
        draw_text(dc, symbol, box.x + (box.width - extent.x) / 2, box.y + (box.height - extent.y) / 2);
    }
    dc.SetFont(GetFont());
    if (!out.offered && !out.lamps.empty()) {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        // The last lamp of the first line, where a note beside the lamps begins. The empty check
        // above keeps both subtractions from wrapping below zero.
        const wxRect last = lamp_rect(row, std::min<size_t>(out.lamps.size(), kLampsPerLine) - 1);
        const wxRect lowest = lamp_rect(row, out.lamps.size() - 1);
        if (lamps_note_below(out))
            draw_text(dc, _("not offered"), lamp_rect(row, 0).x, lowest.GetBottom() + 4);
        else
            draw_text(dc, _("not offered"), last.GetRight() + 8, last.y + (last.height - text_height_) / 2);
    }
    dc.SetFont(GetFont());
}

void VirtualController::draw_bar(wxDC& dc, const VirtualOutput& out, const wxRect& area) const {
    const wxRect frame(area.x, area.y + 3, kBarWidth, area.height - 6);
    const wxColour ink = out.offered ? wxColour(47, 111, 181) : kGreyColour;
    dc.SetPen(wxPen(out.offered ? wxColour(90, 90, 90) : kGreyColour, 1, out.active ? wxPENSTYLE_SOLID : wxPENSTYLE_SHORT_DASH));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(frame);
    // An active output with a maximum of 0 stays an empty frame, which also avoids dividing by it.
    if (out.active && out.maximum) {
        // The product is taken in 64 bits, as 148 times a large value would not fit in 32. The
        // value is capped at the maximum so that the fill stays inside the frame, while the text
        // shows it uncapped. 32768 of 65535 fills 74 of the 148 pixels.
        const int filled = static_cast<int>(static_cast<int64_t>(frame.width - 2) * std::min(out.value, out.maximum) / out.maximum);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(ink));
        dc.DrawRectangle(frame.x + 1, frame.y + 1, filled, frame.height - 2);
    }
    const wxString number = !out.offered ? _("not offered")
                            : out.active ? with_values("%1 / %2", {wxString::Format("%u", out.value),
                                                                 wxString::Format("%u", out.maximum)})
                            : _("not set");
    draw_text(dc, number, frame.GetRight() + 8, area.y + 2);
}

void VirtualController::draw_pulse(wxDC& dc, const VirtualOutput& out, const wxRect& area) const {
    const wxColour ink = out.offered ? wxColour(60, 60, 60) : kGreyColour;
    const int low = area.y + kRowHeight - 4, high = area.y + 4;
    const int left = area.x, right = area.x + kTimelineWidth;
    dc.SetPen(wxPen(ink, out.active ? 2 : 1));
    if (out.active) {
        // The pulse fills the middle of the timeline; the scale is the pulse's own.
        const int rise = left + kTimelineWidth / 8, fall = right - kTimelineWidth / 8;
        const wxPoint wave[] = {{left, low}, {rise, low}, {rise, high}, {fall, high}, {fall, low}, {right, low}};
        dc.DrawLines(6, wave);
        dc.SetPen(wxPen(ink, 1));
        dc.DrawLine(rise, low + 4, rise, low + 8);
        dc.DrawLine(fall, low + 4, fall, low + 8);
        const wxFont small = GetFont().Smaller();
        dc.SetFont(small);
        draw_text(dc, "0", rise - 3, low + 6);
        const wxString end = milliseconds(out.duration_us);
        // Centred under the falling edge; it is measured here because the text changes with the
        // duration.
        draw_text(dc, end, fall - dc.GetTextExtent(end).x / 2, low + 6);
        dc.SetFont(GetFont());
    } else {
        dc.DrawLine(left, low, right, low);
        draw_text(dc, _("no pulse"), right + 8, area.y + 2);
    }
}

void VirtualController::draw_terminal(wxDC& dc, const VirtualOutput& out, const wxRect& area) const {
    const wxRect screen(area.x, area.y, kTerminalWidth, area.height);
    dc.SetPen(wxPen(out.offered ? wxColour(30, 30, 30) : kGreyColour));
    dc.SetBrush(wxBrush(out.offered ? wxColour(25, 25, 25) : wxColour(235, 235, 235)));
    dc.DrawRectangle(screen);
    const wxFont mono(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    dc.SetFont(mono);
    const wxColour text = out.offered ? wxColour(120, 230, 120) : wxColour(160, 160, 160);
    dc.SetTextForeground(text);
    int x = screen.x + 4;
    const int y = screen.y + 3;
    // Keeps text that is wider or lower than the screen from running into neighbouring rows; it
    // must be lifted again before the next row is drawn.
    dc.SetClippingRegion(screen);
    if (!out.offered || !out.active) {
        draw_text(dc, out.offered ? _("nothing sent") : _("not offered"), x, y);
    } else {
        for (const PlacedPiece& piece : place_terminal(out.text, terminal_cells())) {
            const int px = x + piece.column * mono_cell_.x, py = y + piece.line * mono_cell_.y;
            if (piece.control) {
                // A control byte as a small label of its own, so it is seen, not acted on.
                const wxSize extent = dc.GetTextExtent(piece.text);
                dc.SetPen(wxPen(text));
                dc.SetBrush(wxBrush(text));
                // The box is half a cell wider than its text, a quarter on each side. As
                // place_terminal() reserves a whole extra cell, half a cell stays free before the
                // next piece.
                dc.DrawRoundedRectangle(px, py, extent.x + mono_cell_.x / 2, extent.y, 2);
                dc.SetTextForeground(wxColour(25, 25, 25));
                draw_text(dc, piece.text, px + mono_cell_.x / 4, py);
                // The ink goes back to the text colour, or a plain piece after the label would be
                // dark on dark.
                dc.SetTextForeground(text);
            } else {
                draw_text(dc, piece.text, px, py);
            }
        }
    }
    dc.DestroyClippingRegion();
    dc.SetFont(GetFont());
}
