#include "event_handler.h"

EventHandler* g_panel = nullptr;

// The controls are the host window's. Destroying the wxEvtHandler base drops every
// connection made with this object as the sink, so an event from a control that
// outlives the controller reaches nothing.
EventHandler::~EventHandler() = default;
