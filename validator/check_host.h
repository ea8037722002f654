// The host a check plays: the workbench's host side of the contract
// (PluginHost) with the controllers reported and a count of refresh
// callbacks per element.
#pragma once

#include <map>
#include <string>

#include <vaxo/qeltwx.h>
#include "validator/check_context.h"
#include "validator/record_model.h"
#include "hostside/host/plugin_host.h"

class CheckHost {
public:
    // Reports `controllers` (the seeded validation set when none is given).
    explicit CheckHost(CheckContext& context);
    CheckHost(CheckContext& context, const ControllerSet& controllers);

    PluginHost& host() { return host_; }
    const ControllerSet& controllers() const { return controllers_; }
    void report_again() { host_.report_controllers(controllers_); }

    // A new element (panel into `window`, none when null); a refused create
    // is the check's failure and gives null.
    Element* create(wxWindow* window = nullptr);
    void load(Element& element, const Bytes& image) { host_.load(element, image); }
    Bytes save(Element& element) { return host_.save(element); }

    int refreshes(const Element& element) const;
    int total_refreshes() const { return total_refreshes_; }

private:
    CheckContext& context_;
    qeltTranslator translator_;  // texts stay as they are
    ControllerSet controllers_;
    PluginHost host_;
    std::map<const Element*, int> refreshes_;
    int total_refreshes_ = 0;
};
