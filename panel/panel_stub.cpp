// Placeholder until the panel is built; replaced by the panel sources.
#include "event_handler.h"

EventHandler* g_panel = nullptr;
EventHandler::~EventHandler() = default;
void EventHandler::OnControlEvent(wxCommandEvent&) {}
void EventHandler::OnKillFocus(wxFocusEvent&) {}
void EventHandler::OnSpinChanged(wxSpinEvent&) {}
void EventHandler::UpdateAvailability() {}
int create_panel(HostInstance* instance) {
    if (!g_panel) g_panel = new EventHandler;
    g_panel->current_instance = instance;
    return 1;
}
void show_element(HostInstance*, uint32_t) {}
