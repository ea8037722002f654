// The packet's bytes, eight to a line, with two kinds of marks: the bytes the
// last edit changed, and the bytes of the field chosen in the field list.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/textctrl.h>

class HexView : public wxTextCtrl {
public:
    static constexpr int kBytesPerLine = 8;
    static const wxColour kChangedColour;
    static const wxColour kFieldColour;

    explicit HexView(wxWindow* parent);

    // Shows `bytes`; `changed[i]` marks byte i (shorter: the rest unmarked).
    void show(const std::vector<uint8_t>& bytes, const std::vector<bool>& changed);
    // Marks bytes [offset, offset + size) as the chosen field; size 0: none.
    void mark_field(uint32_t offset, uint32_t size);

    // Where byte i's two hex digits start in the text.
    long position_of(size_t byte) const;
    const std::vector<bool>& changed() const { return changed_; }

private:
    void apply_marks();

    std::vector<uint8_t> bytes_;
    std::vector<bool> changed_;
    uint32_t field_offset_ = 0, field_size_ = 0;
};
