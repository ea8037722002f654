// The packet's bytes, eight to a line, with two kinds of marks: the bytes the
// last edit changed, and the bytes of the field chosen in the field list.
// Drawn by itself, so that a mark is painted the moment it is set.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/scrolwin.h>

class HexView : public wxScrolledWindow {
public:
    static constexpr int kBytesPerLine = 8;
    static const wxColour kChangedColour;
    static const wxColour kFieldColour;

    explicit HexView(wxWindow* parent);

    // Shows `bytes`; `changed[i]` marks byte i (shorter: the rest unmarked),
    // and the field's bytes are marked as chosen (size 0: none).
    void show(const std::vector<uint8_t>& bytes, const std::vector<bool>& changed, uint32_t field_offset = 0,
              uint32_t field_size = 0);
    // Marks bytes [offset, offset + size) as the chosen field and scrolls to it.
    void mark_field(uint32_t offset, uint32_t size);

    // The dump as text: "0028  10 00 ...  ..", one line per eight bytes.
    wxString text() const;
    // Where byte i's two hex digits start in text().
    long position_of(size_t byte) const;
    // Where byte i's hex digits are drawn, in the scrolled area.
    wxRect byte_rect(size_t byte) const;
    // The mark behind byte i: the field's colour, the changed colour, or none.
    wxColour mark_of(size_t byte) const;
    const std::vector<bool>& changed() const { return changed_; }

private:
    void OnPaint(wxPaintEvent&);
    void resize();
    wxString line(size_t row) const;

    std::vector<uint8_t> bytes_;
    std::vector<bool> changed_;
    uint32_t field_offset_ = 0, field_size_ = 0;
    wxSize cell_;  // one character
};
