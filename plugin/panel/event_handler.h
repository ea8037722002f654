// The one panel controller: a pointer to every control of the editor panel, the
// element the panel works on, and the flag that silences the handlers while the
// panel is filled from a record. The controls belong to the host's window; this
// object only points at them and never deletes one.
#pragma once

#include <cstdint>
#include <wx/event.h>
#include <wx/string.h>

class wxButton;
class wxClipboardTextEvent;
class wxMouseEvent;
class wxCheckBox;
class wxComboBox;
class wxFocusEvent;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxWindow;
class wxWindowDestroyEvent;
class qeltFloatCtrl;
class qeltTextCtrl;
struct HostInstance;

// Rows of the output tables (panel_outputs.h).
constexpr int kValueOutputCount = 16;
constexpr int kBitGroupCount = 7;
constexpr int kSerialOutputCount = 2;

class EventHandler : public wxEvtHandler {
public:
    EventHandler() { ForgetControls(); }
    ~EventHandler() override;  // tears down the wxEvtHandler base only

    // Every edit in the panel: writes the record, refreshes the template,
    // re-applies the availability rules and tells the host.
    void OnControlEvent(wxCommandEvent& event);
    // Forwarders to OnControlEvent for focus loss and spin steps.
    void OnKillFocus(wxFocusEvent& event);
    void OnSpinChanged(wxSpinEvent& event);
    // Typing in a value control: remembered, so that the typed text can be
    // committed before the panel shows something else.
    void OnTextChanged(wxCommandEvent& event);
    // A paste into a serial text that would not fit, and the wheel over a spin
    // (control_input.cpp).
    void OnSerialPaste(wxClipboardTextEvent& event);
    void OnSpinWheel(wxMouseEvent& event);
    // The host window holding the panel is going away: forget its controls.
    void OnPanelWindowDestroyed(wxWindowDestroyEvent& event);

    // Stores what the user typed into a value control and has not yet
    // committed (no Enter, Tab or click away) into the bound element: one store
    // and one refresh callback for all of it. Called before the panel shows an
    // element, is reset or is rebuilt. The callback may reset the panel: the
    // caller must not touch this object afterwards without looking at g_panel.
    void CommitTypedText();
    // What was typed will be stored nowhere (no element bound, or the element
    // goes): the controls still show it, so the next showing sets them again.
    void DropTypedText();

    // A selection made from inside the refresh callback: the controls may be in
    // the middle of their own event, so the showing waits until that event is
    // over, and the rest of the event's gesture (the focus loss after a spin
    // commit) is ignored meanwhile.
    void ShowLater(HostInstance* instance, uint32_t select_flags);

    // Brings the controls in line with the bound element: every box shows its
    // output's flag, and is enabled when the element's controller can drive the
    // output; value controls and bit buttons follow. Writes nothing into the
    // record, and touches only controls whose state changes.
    void UpdateAvailability();

    // Every control pointer back to null, as on a controller without a panel.
    void ForgetControls();

    // In index order: null members belong to sections that were not built (or to
    // a controller without a panel). Bit-button index 0 is the highest bit.
    HostInstance* current_instance = nullptr;
    wxComboBox* controller_choice = nullptr;
    wxCheckBox* laser_value_check[2] = {};
    wxCheckBox* laser_bits_check[2] = {};
    wxCheckBox* analog8_check[2] = {};
    wxCheckBox* analog10_check[6] = {};
    wxCheckBox* analog12_check[3] = {};
    wxCheckBox* analog16_check[3] = {};
    wxCheckBox* digital8_check[2] = {};
    wxCheckBox* digital16_check[2] = {};
    wxCheckBox* digital32_check = nullptr;
    wxCheckBox* serial_check[2] = {};
    wxSpinCtrl* laser_value_spin[2] = {};
    wxSpinCtrl* analog8_spin[2] = {};
    wxSpinCtrl* analog10_spin[6] = {};
    wxSpinCtrl* analog12_spin[3] = {};
    wxSpinCtrl* analog16_spin[3] = {};
    wxButton* laser_bit_buttons[2][8] = {};
    wxButton* digital8_bit_buttons[2][8] = {};
    wxButton* digital16_bit_buttons[2][16] = {};
    wxButton* digital32_bit_buttons[32] = {};
    wxCheckBox* pulse_check = nullptr;
    qeltFloatCtrl* pulse_duration_ctrl = nullptr;
    wxStaticText* pulse_unit_label = nullptr;
    qeltTextCtrl* serial_text_ctrl[2] = {};
    bool updating = false;
    // A showing is waiting for the current event to end (ShowLater).
    HostInstance* show_pending = nullptr;
    uint32_t show_pending_flags = 0;
    bool show_scheduled = false;

    // What each value control last showed from the record or stored into it.
    // An event from a control that still holds it is no edit: GTK commits typed
    // text as a spin step before the focus loss arrives, and a loaded value the
    // control cannot show (5000 in a 10-bit spin) must survive a Tab through it.
    int shown_spin_value[kValueOutputCount] = {};  // by row of kValueOutputs
    wxString shown_pulse_text;
    wxString shown_serial_text[kSerialOutputCount];
    // Value controls the user typed into since they were shown or stored: bit
    // `row` for the spin of kValueOutputs[row], then the pulse, then the serial texts.
    uint32_t typed_controls = 0;
    // Value controls that may show what the panel did not put there (an event
    // it ignored, text typed for no element), by the bits of typed_controls:
    // the next showing sets them whatever they are remembered to hold.
    uint32_t unsure_controls = 0;

    // What the panel last put into the controls it keeps in line with the
    // record, so that an event or a showing touches only what changes (-1: not
    // known yet). Ticks by box: value rows, then bit groups, serial, pulse.
    static constexpr int kBoxCount = kValueOutputCount + kBitGroupCount + kSerialOutputCount + 1;
    static constexpr int kPulseBox = kBoxCount - 1;
    int8_t shown_tick[kBoxCount];
    int8_t shown_bit_label[kBitGroupCount][32];  // 0 "X", 1 "0", 2 "1"
    int shown_choice_entry;
    bool pulse_shown;  // shown_pulse_us holds what the pulse control shows
    uint32_t shown_pulse_us;

    // The host window the panel was built into, while it exists.
    wxWindow* panel_window = nullptr;
    // The panel went with its window, or could not be built completely: the next
    // selection builds a new one, as after a reset.
    bool panel_lost = false;
};

// The one panel controller, or null (at load and after vaxo_reset_gui).
extern EventHandler* g_panel;

// g_panel, made on first use: the one place the panel controller is created.
EventHandler& panel_controller();

// Whether the plug-in is inside an element's refresh callback.
bool in_refresh_callback();

// Builds the editor panel into the instance's parent window, creating g_panel
// first when there is none, and binds it to the instance. Returns 1. When
// something throws on the way (memory), the controls built so far are destroyed
// again, the controller is left without a panel and the exception goes on.
int create_panel(HostInstance* instance);

// Fills the built panel from the instance's record and applies the availability
// rules; VAXO_SELECT_CONTROLLER_LOCKED in select_flags shows the controller
// choice disabled.
void show_element(HostInstance* instance, uint32_t select_flags);
