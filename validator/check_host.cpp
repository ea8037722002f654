/*
 * Joins a plug-in host to one check: controllers are reported as it is built, refresh callbacks
 * are counted per element, and a refused create becomes the check's failure.
 */
#include "validator/check_host.h"

CheckHost::CheckHost(CheckContext& context) : CheckHost(context, validation_controllers(context)) {}

CheckHost::CheckHost(CheckContext& context, const ControllerSet& controllers)
    : context_(context), controllers_(controllers), host_(context.plugin(), &translator_) {
    host_.report_controllers(controllers_);
    host_.on_refresh = [this](Element& element) {
        ++refreshes_[&element];
        ++total_refreshes_;
    };
}

Element* CheckHost::create(wxWindow* window) {
    int32_t status = 0;
    Element* element = host_.create_element("element", window, status);
    if (!element) context_.fail("vaxo_create_instance returned " + std::to_string(status) + ", expected 1");
    return element;
}

int CheckHost::refreshes(const Element& element) const {
    // Looked up without inserting, so an element that never refreshed gives 0.
    const auto it = refreshes_.find(&element);
    return it == refreshes_.end() ? 0 : it->second;
}
