// The panel fixture with a simulated mouse and keyboard, so the toolkit itself
// delivers clicks, typed text, spin commits and focus losses in its own order.
#pragma once

#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "tests/panel/panel_fixture.h"
#include <vaxo/qelt.h>
#include "hostside/drive/gui_pump.h"

inline void settle() { pump_until(nullptr, 150); }

class RealInputTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        frame_->Move(0, 0);
        frame_->Raise();
    }

    void move_to(wxWindow* control) {
        sim_.MouseMove(control->GetScreenRect().GetPosition() + control->GetSize() / 2);
        pump_until(nullptr, 20);
    }

    // A click that the panel handles (it calls the host back).
    void mouse_click(wxWindow* control) {
        move_to(control);
        const int before = g_refresh_log.calls;
        sim_.MouseClick();
        EXPECT_TRUE(pump_until([&] { return g_refresh_log.calls > before; })) << "the click never arrived";
    }

    // A click that only moves the focus into `control`.
    void click_into(wxWindow* control) {
        move_to(control);
        sim_.MouseClick();
        EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == control; }, 1000)) << "no focus";
        settle();
    }

    void focus(wxWindow* control) {
        control->SetFocus();
        EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == control; }, 1000)) << "no focus";
    }

    // Focus, replace the whole text by `text` as typed keys, and let them arrive.
    void type_into(wxSpinCtrl* spin, const char* text) {
        focus(spin);
        spin->SetSelection(-1, -1);
        type(text);
    }
    void type_into(wxTextCtrl* control, const char* text) {
        focus(control);
        control->SelectAll();
        type(text);
    }
    void type(const char* text) {
        sim_.Text(text);
        pump_until(nullptr, 100);
    }

    // Tab away from `from` and wait until the focus has left it and the toolkit
    // has delivered what the key causes.
    void tab_away(wxWindow* from) {
        sim_.Char(WXK_TAB);
        EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() != from; }, 1000)) << "the focus stayed";
        settle();
    }
    void press_enter_key() {
        sim_.Char(WXK_RETURN);
        settle();
    }

    wxUIActionSimulator sim_;
};

// Elements A and B in the host window, both with `outputs` and the pulse on.
class TwoElementTest : public RealInputTest {
protected:
    void create_two(uint32_t outputs) {
        report({make_controller(0, outputs)});
        a_ = &create();
        b_ = &create();
        for (HostInstance* element : {a_, b_}) {
            record(*element).output_flags = outputs;
            record(*element).pulse_flags = PULSE_ENABLED;
        }
    }

    HostInstance* a_ = nullptr;
    HostInstance* b_ = nullptr;
};
