// The virtual controller: what the chosen controller's outputs would do with
// the packet, drawn as lamps, level bars, a pulse timeline and a terminal.
// A lamp's state shows in its colour and in its symbol ("1", "0", "-"), so it
// reads without telling colours apart.
#pragma once

#include <vector>

#include <wx/scrolwin.h>

#include "workbench/window/virtual_controller_model.h"

class VirtualController : public wxScrolledWindow {
public:
    static const wxColour kSetColour;
    static const wxColour kClearedColour;
    static const wxColour kUnchangedColour;
    static const wxColour kGreyColour;

    explicit VirtualController(wxWindow* parent);

    void show(std::vector<VirtualOutput> outputs);
    const std::vector<VirtualOutput>& outputs() const { return outputs_; }

    // Where row `row` and its lamp `lamp` are drawn, in the scrolled area.
    wxRect lamp_rect(size_t row, size_t lamp) const;
    wxRect row_rect(size_t row) const;

    static wxString lamp_symbol(LampState state);

private:
    void OnPaint(wxPaintEvent&);
    void relayout();
    void measure_texts();
    bool texts_measured() const;
    void draw_row(wxDC& dc, const VirtualOutput& out, const wxRect& area) const;
    void draw_lamps(wxDC& dc, size_t row, const VirtualOutput& out) const;
    void draw_bar(wxDC& dc, const VirtualOutput& out, const wxRect& area) const;
    void draw_pulse(wxDC& dc, const VirtualOutput& out, const wxRect& area) const;
    void draw_terminal(wxDC& dc, const VirtualOutput& out, const wxRect& area) const;

    std::vector<VirtualOutput> outputs_;
    int terminal_cells() const;  // characters a terminal line holds

    std::vector<wxRect> rows_;
    bool measured_ = false;
    std::vector<wxString> measured_labels_;  // the labels the sizes below were measured for
    int label_width_ = 0;
    int label_height_ = 0;
    int texts_width_ = 0;   // a bar with its widest number or note
    bool stacked_ = false;   // labels above their content, for a narrow window
    wxPoint content_offset_;  // where a row's lamps, bar, timeline or terminal start
    wxSize mono_cell_{7, 14};
    int text_height_ = 14;       // a line of the view's font
    wxSize symbol_extents_[3];   // the lamp symbols in their small bold font, by LampState
};
