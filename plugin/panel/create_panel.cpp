// Builds the editor panel once into the host's window: the controller choice,
// then one section per output that some configured controller offers, the pulse
// row and the serial interfaces, on a four-column grid.
#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "plugin/panel/event_handler.h"
#include "plugin/output/controller_table.h"
#include "plugin/panel/panel_outputs.h"
#include "plugin/panel/panel_text.h"
#include <vaxo/qeltwx.h>

namespace {

// create_panel first commits text typed for the old element, then binds the new instance and has a
// PanelBuilder walk kSections from top to bottom. Each kind of section has its own add method,
// which creates the controls, connects them to g_panel and stores their pointers in the handler
// through the output tables. The grid row is carried from section to section by the row count each
// one returns. A section whose capability flag is missing creates nothing and leaves its handler
// pointers null. An exception during the build leads to take_down, which removes what was added
// and passes the exception on.
enum class SectionKind { value_row, bit_group, pulse_row, serial };

// The index is used without a range check, so an entry must stay inside the table its kind
// selects. The pulse row has no table and ignores it.
struct Section {
    SectionKind kind;
    int index;  // into kValueOutputs, kBitGroups or kSerialOutputs
};

// Top to bottom. Laser port 1 and 2 each show their value row above their bit group.
constexpr Section kSections[] = {
    {SectionKind::value_row, 0},  {SectionKind::bit_group, 0},  {SectionKind::value_row, 1},
    {SectionKind::bit_group, 1},  {SectionKind::bit_group, 2},  {SectionKind::bit_group, 3},
    {SectionKind::bit_group, 4},  {SectionKind::bit_group, 5},  {SectionKind::bit_group, 6},
    {SectionKind::value_row, 2},  {SectionKind::value_row, 3},  {SectionKind::value_row, 4},
    {SectionKind::value_row, 5},  {SectionKind::value_row, 6},  {SectionKind::value_row, 7},
    {SectionKind::value_row, 8},  {SectionKind::value_row, 9},  {SectionKind::value_row, 10},
    {SectionKind::value_row, 11}, {SectionKind::value_row, 12}, {SectionKind::value_row, 13},
    {SectionKind::value_row, 14}, {SectionKind::value_row, 15}, {SectionKind::pulse_row, 0},
    {SectionKind::serial, 0},     {SectionKind::serial, 1},
};

constexpr int kGridGap = 2;
// Group widths must be multiples of this, because add_bit_group divides by it and a remainder
// would get no buttons.
constexpr int kButtonsPerRow = 8;
constexpr int kControllerEntries = kControllerCount;

// The handler runs with g_panel as its object, so g_panel must exist before a control is bound;
// create_panel sees to that before it starts the builder.
void bind_command(wxWindow* control, wxEventType type) {
    control->Connect(type, wxCommandEventHandler(EventHandler::OnControlEvent), nullptr, g_panel);
}

// A value control: its focus loss commits what was typed, and typing is noted.
void bind_value_control(wxWindow* control) {
    control->Connect(wxEVT_KILL_FOCUS, wxFocusEventHandler(EventHandler::OnKillFocus), nullptr, g_panel);
    control->Connect(wxEVT_TEXT, wxCommandEventHandler(EventHandler::OnTextChanged), nullptr, g_panel);
}

// Serves one build attempt. The constructor notes the children the window already has, so it must
// run before the first control is created; otherwise take_down could not tell ours from the
// host's.
class PanelBuilder {
public:
    PanelBuilder(const HostInstance& instance, EventHandler& handler)
        : instance_(instance), handler_(handler), parent_(instance.parent_window),
          existing_children_(parent_->GetChildren().begin(), parent_->GetChildren().end()) {}

    // A controller that already served another window starts over: members of
    // sections not built this time must be null, not point at the old window.
    void build() {
        handler_.ForgetControls();
        watch_window();
        grid_ = new wxGridBagSizer(kGridGap, kGridGap);
        // From here the window owns the grid, and a sizer it had before is deleted. take_down
        // depends on this change of ownership.
        parent_->SetSizer(grid_, true);
        add_controller_choice();
        const uint32_t capabilities = g_capability_flags;
        // Row 0 holds the controller choice. A value row at 1 followed by an 8-bit group puts the
        // group at 2 and the next section at 4.
        int row = 1;
        for (const Section& section : kSections) row += add_section(section, capabilities, row);
        // Columns 1 and 2 share spare width equally, since both have proportion 0; columns 0 and 3
        // keep the width their contents need.
        grid_->AddGrowableCol(1, 0);
        grid_->AddGrowableCol(2, 0);
        parent_->Layout();
        // Cleared only after everything is in place, so a build that throws never passes for a
        // usable panel.
        handler_.panel_lost = false;
    }

    // After a failed build: the window gets back the children it had, without a
    // sizer of ours, and the controller has no panel until the next selection.
    void take_down() {
        handler_.ForgetControls();
        handler_.panel_lost = true;
        // An attached grid is deleted through the window, one not yet attached directly. Deleting
        // it in both places would free it twice. A null grid_ is harmless to delete.
        if (grid_ && parent_->GetSizer() == grid_) parent_->SetSizer(nullptr, true);
        else delete grid_;
        grid_ = nullptr;
        // Destroying a child takes it out of the window's own list, so the loop runs over a copy.
        const std::vector<wxWindow*> now(parent_->GetChildren().begin(), parent_->GetChildren().end());
        for (wxWindow* child : now)
            if (std::find(existing_children_.begin(), existing_children_.end(), child) == existing_children_.end())
                child->Destroy();
    }

private:
    // One connection per window: a window the controller served before is let go.
    void watch_window() {
        const auto handler = wxWindowDestroyEventHandler(EventHandler::OnPanelWindowDestroyed);
        // Disconnect finds the connection only when its arguments match those of Connect.
        // OnPanelWindowDestroyed sets panel_window to null, so a window already gone is not
        // touched here.
        if (handler_.panel_window) handler_.panel_window->Disconnect(wxEVT_DESTROY, handler, nullptr, &handler_);
        handler_.panel_window = parent_;
        parent_->Connect(wxEVT_DESTROY, handler, nullptr, &handler_);
    }

    wxString tr(const char* text) const { return translated(instance_, text); }

    // Rows and columns count from 0. The grid bag sizer refuses an item that overlaps another, so
    // the row count a section reports must cover all it places.
    void put(wxWindow* window, int row, int column, int row_span, int column_span, int flags) {
        grid_->Add(window, wxGBPosition(row, column), wxGBSpan(row_span, column_span), flags, 0);
    }

    // wxID_ANY gives each box an identifier of its own, and apply_edit uses that identifier to
    // find which box was clicked.
    wxCheckBox* new_check_box(const wxString& label) {
        auto* box = new wxCheckBox(parent_, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0);
        bind_command(box, wxEVT_CHECKBOX);
        return box;
    }

    void add_controller_choice() {
        auto* choice = new wxComboBox(parent_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                      nullptr, wxCB_READONLY | wxCB_DROPDOWN);
        // The entry format itself is ours, not the translator's: only the name is translated.
        const wxString name = tr("Scanner Controller");
        // Labels count from 1 but the stored index from 0: choosing the entry that ends in 1
        // writes controller_index 0.
        for (int k = 1; k <= kControllerEntries; ++k) choice->Append(name + " " + decimal(k));
        choice->SetSelection(0);
        put(choice, 0, 0, 1, 4, wxEXPAND);
        bind_command(choice, wxEVT_COMBOBOX);
        handler_.controller_choice = choice;
    }

    // Returns the number of grid rows the section took (0 when it is absent).
    int add_section(const Section& section, uint32_t capabilities, int row) {
        switch (section.kind) {
            case SectionKind::value_row: {
                const ValueOutput& output = kValueOutputs[section.index];
                // Returning 0 lets the next section take this same row, so absent outputs leave no
                // gap.
                if (!(capabilities & output.flag)) return 0;
                add_value_row(output, row);
                return 1;
            }
            case SectionKind::bit_group: {
                const BitGroup& group = kBitGroups[section.index];
                if (!(capabilities & group.flag)) return 0;
                return add_bit_group(group, row);
            }
            // The pulse row depends on no capability flag and is built for every panel.
            case SectionKind::pulse_row:
                add_pulse_row(row);
                return 1;
            case SectionKind::serial: {
                const SerialOutput& serial = kSerialOutputs[section.index];
                if (!(capabilities & serial.flag)) return 0;
                add_serial(serial, row);
                // Separator, check box and text take one row each; the count must follow
                // add_serial when its layout changes.
                return 3;
            }
        }
        return 0;
    }

    void add_value_row(const ValueOutput& output, int row) {
        wxCheckBox* box = new_check_box(with_number(tr(output.label_format), output.number));
        put(box, row, 0, 1, 2, wxALIGN_CENTER_VERTICAL);
        // The start value 0 matches what ForgetControls records in shown_spin_value. If the two
        // differed, an untouched spin would look edited and its value would be stored.
        auto* spin = new wxSpinCtrl(parent_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, 0, output.spin_max, 0, "wxSpinCtrl");
        put(spin, row, 2, 1, 1, wxEXPAND);
        // Enter goes straight to OnControlEvent. The spin reports it only because
        // wxTE_PROCESS_ENTER is set above.
        bind_command(spin, wxEVT_TEXT_ENTER);
        bind_value_control(spin);
        // Steps arrive as wxSpinEvent, which OnSpinChanged forwards to OnControlEvent under the
        // same identifier.
        spin->Connect(wxEVT_SPINCTRL, wxSpinEventHandler(EventHandler::OnSpinChanged), nullptr, g_panel);
        spin->Connect(wxEVT_MOUSEWHEEL, wxMouseEventHandler(EventHandler::OnSpinWheel), nullptr, g_panel);
        // The table's accessors return references to handler members, so these assignments are
        // what lets events and later showings reach the controls.
        output.check(handler_) = box;
        output.spin(handler_) = spin;
    }

    int add_bit_group(const BitGroup& group, int row) {
        wxCheckBox* box = new_check_box(with_number(tr(group.label_format), group.number));
        put(box, row, 0, 1, 1, wxEXPAND);
        group.check(handler_) = box;

        const wxString x_label = tr("X");
        const wxString tooltip_format = tr("Bit %d");
        wxButton** buttons = group.buttons(handler_);
        // Widths of 8, 16 and 32 give 1, 2 and 4 button rows.
        const int rows = group.width / kButtonsPerRow;
        for (int r = 0; r < rows; ++r) {
            // The buttons are children of this row panel, not of the host window, so take_down
            // removes them by destroying the panel.
            auto* row_panel = new wxPanel(parent_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxTAB_TRAVERSAL | wxNO_BORDER);
            auto* row_sizer = new wxGridSizer(1, kButtonsPerRow, kGridGap, kGridGap);
            row_panel->SetSizer(row_sizer);
            put(row_panel, row + 1 + r, 0, 1, 3, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
            for (int c = 0; c < kButtonsPerRow; ++c) {
                const int index = r * kButtonsPerRow + c;
                auto* button = new wxButton(row_panel, wxID_ANY, x_label, wxDefaultPosition, wxDefaultSize,
                                            wxBU_EXACTFIT);
                // Index 0 is the highest bit. In a 16-bit group the first button reads bit 15, and
                // the first of the second row, index 8, reads 16 - 1 - 8 = bit 7.
                button->SetToolTip(with_number(tooltip_format, group.width - 1 - index));
                row_sizer->Add(button, 1, wxEXPAND, 0);
                // Bit buttons are not in the edit table: apply_edit answers no_control for them,
                // and OnControlEvent then passes the identifier to click_bit_button.
                bind_command(button, wxEVT_BUTTON);
                buttons[index] = button;
            }
        }
        return 1 + rows;
    }

    void add_pulse_row(int row) {
        wxCheckBox* box = new_check_box(tr("Pulse Output"));
        put(box, row, 0, 1, 2, wxALIGN_CENTER_VERTICAL);
        auto* duration = new qeltFloatCtrl(parent_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           wxTE_PROCESS_ENTER, 0.0, false);
        // The record keeps whole microseconds, so three decimals of a millisecond are enough:
        // 1.001 ms is stored as 1001.
        duration->SetAccuracy(3);
        put(duration, row, 2, 1, 1, wxEXPAND);
        bind_command(duration, wxEVT_TEXT_ENTER);
        bind_value_control(duration);
        auto* unit = new wxStaticText(parent_, wxID_ANY, tr("msec"), wxDefaultPosition, wxDefaultSize, 0);
        put(unit, row, 3, 1, 1, wxALIGN_CENTER_VERTICAL);
        handler_.pulse_check = box;
        handler_.pulse_duration_ctrl = duration;
        handler_.pulse_unit_label = unit;
    }

    void add_serial(const SerialOutput& serial, int row) {
        auto* separator = new wxStaticLine(parent_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
        put(separator, row, 0, 1, 4, wxEXPAND);
        // The number is ours; only the name is the translator's.
        wxCheckBox* box = new_check_box(tr("Serial Interface") + " " + decimal(serial.number));
        put(box, row + 1, 0, 1, 1, wxEXPAND);
        auto* text = new qeltTextCtrl(parent_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_PROCESS_ENTER, false);
        // The same limit bounds the copy into the record in apply_edit and the room OnSerialPaste
        // computes, so all three must change together.
        text->SetMaxLength(kSerialTextMax);
        put(text, row + 2, 0, 1, 3, wxEXPAND);
        bind_command(text, wxEVT_TEXT_ENTER);
        bind_value_control(text);
        text->Connect(wxEVT_TEXT_PASTE, wxClipboardTextEventHandler(EventHandler::OnSerialPaste), nullptr, g_panel);
        serial.check(handler_) = box;
        serial.text(handler_) = text;
    }

    const HostInstance& instance_;
    EventHandler& handler_;
    wxWindow* parent_;
    // Must stay declared after parent_: members are initialised in declaration order, and this
    // list is read through parent_.
    const std::vector<wxWindow*> existing_children_;
    wxGridBagSizer* grid_ = nullptr;
};

}  // namespace

EventHandler& panel_controller() {
    if (!g_panel) g_panel = new EventHandler;
    return *g_panel;
}

int create_panel(HostInstance* instance) {
    // A panel built anew (into another window) first stores what was typed into the old one.
    if (g_panel) g_panel->CommitTypedText();
    // Binding comes after the commit, which stores into the element bound until now. The commit's
    // refresh callback may reset the panel, so the controller is fetched again here instead of
    // being kept from before.
    panel_controller().current_instance = instance;
    PanelBuilder builder(*instance, *g_panel);
    try {
        builder.build();
    } catch (...) {
        // The instance stays bound after a failure, but panel_lost is set and the control pointers
        // are null.
        builder.take_down();
        throw;
    }
    return 1;
}
