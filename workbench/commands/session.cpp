/*
 * Builds the Session that the plug-in commands work in. The controller set is settled first, from
 * the caller or the options, then the library is loaded, and last the host is made from the
 * library's exports and told the controllers. Each step needs the one before it, and a failure
 * stops the sequence with `error` set.
 */
#include "workbench/commands/session.h"

#include "hostside/formats/image_layout.h"
#include "hostside/host/install_paths.h"
#include "hostside/formats/input_file.h"
#include "hostside/host/plugin_guard.h"

Session::~Session() { host.reset(); }  // elements go before the library's users do

bool options_controllers(const Options& options, ControllerSet& set, std::string& error) {
    if (options.controllers_file.empty()) {
        set = builtin_controllers();
        return true;
    }
    return load_controller_file(options.controllers_file, set, error);
}

bool open_session(const Options& options, Session& session, std::string& error, const ControllerSet* given) {
    ControllerSet controllers;
    // With a given set the options are not consulted, so a bad controllers file cannot fail the
    // call.
    if (given) controllers = *given;
    else if (!options_controllers(options, controllers, error)) return false;
    {
        const PluginActivity loading("while loading");
        session.library = std::make_unique<PluginLibrary>(options.plugin_path.empty() ? workbench_plugin_path()
                                                                                      : options.plugin_path);
    }
    if (!session.library->ok()) {
        error = session.library->error();
        return false;
    }
    // The host gets the translator's address, so the Session must stay where it is while the host
    // lives.
    session.host = std::make_unique<PluginHost>(session.library->exports(), &session.translator);
    session.host->report_controllers(controllers);
    return true;
}
