#include "workbench/window/hex_view.h"

#include <algorithm>

#include <wx/font.h>

namespace {

constexpr int kOffsetWidth = 5;  // "0020 "
constexpr int kLineLength = kOffsetWidth + 3 * HexView::kBytesPerLine + 2 + HexView::kBytesPerLine;

wxString dump(const std::vector<uint8_t>& bytes) {
    wxString out;
    for (size_t row = 0; row < bytes.size(); row += HexView::kBytesPerLine) {
        if (row) out += '\n';
        out += wxString::Format("%04zx ", row);
        wxString text;
        for (size_t i = row; i < row + HexView::kBytesPerLine; ++i) {
            if (i < bytes.size()) {
                out += wxString::Format(" %02x", bytes[i]);
                text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? wxUniChar(bytes[i]) : wxUniChar('.');
            } else {
                out += "   ";
                text += ' ';
            }
        }
        out += "  " + text;
    }
    return out;
}

}  // namespace

const wxColour HexView::kChangedColour(255, 214, 102);
const wxColour HexView::kFieldColour(170, 205, 255);

HexView::HexView(wxWindow* parent)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxTE_RICH2) {
    SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
}

// Every line has the same length, so a byte's place is arithmetic.
long HexView::position_of(size_t byte) const {
    const long line = static_cast<long>(byte / kBytesPerLine);
    return line * (kLineLength + 1) + kOffsetWidth + 1 + 3 * static_cast<long>(byte % kBytesPerLine);
}

void HexView::show(const std::vector<uint8_t>& bytes, const std::vector<bool>& changed) {
    bytes_ = bytes;
    changed_ = changed;
    changed_.resize(bytes.size(), false);
    apply_marks();
}

void HexView::mark_field(uint32_t offset, uint32_t size) {
    field_offset_ = offset;
    field_size_ = size;
    apply_marks();
}

// The text is set anew each time: that drops every old mark, and the view
// keeps its scroll position.
void HexView::apply_marks() {
    const long top = GetInsertionPoint();
    Freeze();
    ChangeValue(dump(bytes_));
    const long ascii_start = kOffsetWidth + 3 * kBytesPerLine + 2;
    for (size_t i = 0; i < bytes_.size(); ++i) {
        const bool in_field = i >= field_offset_ && i < size_t{field_offset_} + field_size_;
        if (!in_field && !changed_[i]) continue;
        wxTextAttr mark(*wxBLACK, in_field ? kFieldColour : kChangedColour);
        if (changed_[i]) mark.SetFontWeight(wxFONTWEIGHT_BOLD);
        const long at = position_of(i);
        SetStyle(at, at + 2, mark);
        const long line_start = static_cast<long>(i / kBytesPerLine) * (kLineLength + 1);
        const long text_at = line_start + ascii_start + static_cast<long>(i % kBytesPerLine);
        SetStyle(text_at, text_at + 1, mark);
    }
    SetInsertionPoint(std::min(top, GetLastPosition()));
    Thaw();
}
