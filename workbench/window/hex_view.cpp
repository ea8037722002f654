/*
 * Paints a hex and ASCII dump from stored bytes and marks. show() replaces the whole content,
 * while mark_field() moves the field mark alone and may scroll; both leave the drawing to OnPaint.
 * The text from line(), the offsets from position_of() and the rectangles from byte_rect() share
 * one column layout, so a change to it must be made in all three.
 */
#include "workbench/window/hex_view.h"

#include <algorithm>
#include <cstdio>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "workbench/window/view_painting.h"

namespace {

constexpr int kOffsetWidth = 5;  // "0020 "
// Each byte takes a blank and two digits, and two blanks follow the last: 5 + 3 * 8 + 2 = 31, so a
// line is 31 + 8 = 39 characters.
constexpr int kAsciiStart = kOffsetWidth + 3 * HexView::kBytesPerLine + 2;
constexpr int kLineLength = kAsciiStart + HexView::kBytesPerLine;
constexpr int kMargin = 4;

}  // namespace

const wxColour HexView::kChangedColour(255, 214, 102);
const wxColour HexView::kFieldColour(170, 205, 255);

HexView::HexView(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY) {
    // wxAutoBufferedPaintDC requires this style, and it stops the background from being erased
    // separately before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    // Measured after SetFont, since all drawing positions are multiples of this cell.
    cell_ = GetTextExtent("0");
    // One scroll unit is one character cell, so mark_field() can compare scroll positions with
    // line numbers directly.
    SetScrollRate(cell_.x, cell_.y);
    Bind(wxEVT_PAINT, &HexView::OnPaint, this);
}

wxString HexView::line(size_t row) const {
    // Formatted by hand: the view formats its visible lines on every paint.
    static const char kDigits[] = "0123456789abcdef";
    const size_t first = row * kBytesPerLine;
    char out[32 + kLineLength];
    const int offset = std::snprintf(out, 32, "%04zx ", first);
    char* hex = out + offset;
    char* ascii = hex + 3 * kBytesPerLine + 2;
    hex[3 * kBytesPerLine] = hex[3 * kBytesPerLine + 1] = ' ';
    for (size_t i = 0; i < kBytesPerLine; ++i) {
        const bool present = first + i < bytes_.size();
        // Places past the last byte become blanks, so a short last line is as long as the others.
        const uint8_t byte = present ? bytes_[first + i] : 0;
        hex[3 * i] = ' ';
        hex[3 * i + 1] = present ? kDigits[byte >> 4] : ' ';
        hex[3 * i + 2] = present ? kDigits[byte & 0xF] : ' ';
        ascii[i] = !present ? ' ' : (byte >= 0x20 && byte < 0x7F) ? static_cast<char>(byte) : '.';
    }
    return wxString::FromAscii(out, static_cast<size_t>(ascii + kBytesPerLine - out));
}

wxString HexView::text() const {
    wxString out;
    for (size_t row = 0; row * kBytesPerLine < bytes_.size(); ++row) out += (row ? "\n" : "") + line(row);
    return out;
}

// Every line has the same length, so a byte's place is arithmetic.
long HexView::position_of(size_t byte) const {
    const long row = static_cast<long>(byte / kBytesPerLine);
    // The 1 added to the line length is the newline from text(). Byte 9 is row 1, column 1: 40 + 5
    // + 1 + 3 = 49.
    return row * (kLineLength + 1) + kOffsetWidth + 1 + 3 * static_cast<long>(byte % kBytesPerLine);
}

wxRect HexView::byte_rect(size_t byte) const {
    const int row = static_cast<int>(byte / kBytesPerLine), column = static_cast<int>(byte % kBytesPerLine);
    return wxRect(kMargin + (kOffsetWidth + 1 + 3 * column) * cell_.x, kMargin + row * cell_.y, 2 * cell_.x, cell_.y);
}

wxColour HexView::mark_of(size_t byte) const {
    if (byte >= bytes_.size()) return wxNullColour;
    // The field's colour wins over the changed colour. The sum is made in size_t, so it cannot
    // wrap at 32 bits; a size of 0 matches no byte.
    if (byte >= field_offset_ && byte < size_t{field_offset_} + field_size_) return kFieldColour;
    return changed_[byte] ? kChangedColour : wxNullColour;
}

void HexView::show(const std::vector<uint8_t>& bytes, const std::vector<bool>& changed, uint32_t field_offset,
                   uint32_t field_size) {
    std::vector<bool> marks = changed;
    // One mark per byte, which lets mark_of() index changed_ after checking against bytes_ alone.
    marks.resize(bytes.size(), false);
    // The same view again (another job opened over one like it, a refresh
    // that changed no byte) draws nothing new.
    if (bytes == bytes_ && marks == changed_ && field_offset == field_offset_ && field_size == field_size_) return;
    bytes_ = bytes;
    changed_ = std::move(marks);
    field_offset_ = field_offset;
    field_size_ = field_size;
    resize();
    Refresh();
}

void HexView::mark_field(uint32_t offset, uint32_t size) {
    field_offset_ = offset;
    field_size_ = size;
    Refresh();
    // Size 0 clears the mark and leaves the scroll position as it is.
    if (!size || offset >= bytes_.size()) return;
    // Scrolled only when the field's first line is out of view.
    int first_x = 0, first_y = 0;
    GetViewStart(&first_x, &first_y);
    const int row = static_cast<int>(offset / kBytesPerLine);
    // With a client height of 200 and cells 16 high, (200 - 4) / 16 = 12 whole lines show.
    const int rows_shown = std::max(1, (GetClientSize().y - kMargin) / std::max(1, cell_.y));
    // One line of context stays above the field: row 20 scrolls to 19. The -1 leaves the
    // horizontal position alone.
    if (row < first_y || row >= first_y + rows_shown) Scroll(-1, std::max(0, row - 1));
}

void HexView::resize() {
    // Rounds up, so 17 bytes need (17 + 7) / 8 = 3 lines.
    const int lines = static_cast<int>((bytes_.size() + kBytesPerLine - 1) / kBytesPerLine);
    SetVirtualSize(2 * kMargin + kLineLength * cell_.x, 2 * kMargin + lines * cell_.y);
}

void HexView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scroll position, so everything below is drawn in coordinates of the
    // whole dump.
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Only the lines in the part to paint: most of a long packet is scrolled away.
    const wxRect area = area_to_paint(*this);
    const size_t lines = (bytes_.size() + kBytesPerLine - 1) / kBytesPerLine;
    const int height = std::max(1, cell_.y);
    const size_t first = static_cast<size_t>(std::max(0, (area.y - kMargin) / height));
    // One past the last line touched, limited to the lines there are. With cells 16 high and an
    // area from y 100 to 199, first is 96 / 16 = 6 and end is 195 / 16 + 1 = 13.
    const size_t end = std::min(lines, static_cast<size_t>(std::max(0, (area.GetBottom() - kMargin) / height + 1)));
    for (size_t i = first * kBytesPerLine; i < std::min(bytes_.size(), end * kBytesPerLine); ++i) {
        const wxColour mark = mark_of(i);
        if (!mark.IsOk()) continue;
        dc.SetBrush(wxBrush(mark));
        dc.DrawRectangle(byte_rect(i));
        const int column = static_cast<int>(i % kBytesPerLine), row = static_cast<int>(i / kBytesPerLine);
        // The same mark behind the byte's ASCII character, which byte_rect() does not cover.
        dc.DrawRectangle(kMargin + (kAsciiStart + column) * cell_.x, kMargin + row * cell_.y, cell_.x, cell_.y);
    }
    // Text comes after all the marks, or their rectangles would cover it.
    for (size_t row = first; row < end; ++row) draw_text(dc, line(row), kMargin, kMargin + static_cast<int>(row) * cell_.y);
}
