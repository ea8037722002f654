#include "workbench/commands/command_line.h"

#include <wx/cmdline.h>

const CommandInfo kCommands[] = {
    {"window", "[JOB]", 0, 1, true, "the workbench window, optionally opening a job (the default)"},
    {"demo", "", 0, 0, true, "one edit from end to end through the real panel, printed"},
    {"inspect", "IMAGE", 1, 1, false, "decode a saved image of any version, field by field"},
    {"upgrade", "IN OUT", 2, 2, false, "turn an image of any version into version 7 through the plug-in"},
    {"packet", "IMAGE", 1, 1, false, "the output packet the plug-in builds for an image, decoded"},
    {"screenshot", "OUT.png", 1, 1, true, "the panel as a user sees it, as a PNG"},
    {"validate", "[OPTIONS]", 0, 0, false, "host-contract checks of a plug-in (validate --help)"},
};
const int kCommandCount = sizeof kCommands / sizeof kCommands[0];

const CommandInfo* find_command(const std::string& name) {
    for (const CommandInfo& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

namespace {

const wxCmdLineEntryDesc kEntries[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "json", "machine-readable output (inspect, upgrade, packet, demo)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "controllers", "controller set INI file instead of the built-in three",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "lang", "language of the panel, e.g. de", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "plugin", "the plug-in library to load", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "image", "screenshot: the saved image to show", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "screenshot", "demo: where to write the screenshot (vaxo-demo.png)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "command", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "arguments", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE},
    wxCMD_LINE_DESC_END,
};

std::string read_option(const wxCmdLineParser& parser, const char* name) {
    wxString value;
    return parser.Found(name, &value) ? value.utf8_string() : std::string();
}

}  // namespace

std::string usage_text() {
    std::string out = "Usage: vaxo-workbench [OPTIONS] [COMMAND [ARGUMENTS]]\n\nCommands:\n";
    for (const CommandInfo& command : kCommands) {
        std::string head = std::string("  ") + command.name + " " + command.arguments;
        head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
        out += head + command.summary + "\n";
    }
    out += "\nOptions:\n"
           "  --json               machine-readable output\n"
           "  --controllers FILE   controller set INI file (default: the built-in three)\n"
           "  --lang CODE          language of the panel texts, e.g. de\n"
           "  --plugin PATH        the plug-in library (default: found next to the executable)\n"
           "  --image FILE         screenshot: the saved image to show\n"
           "  --screenshot FILE    demo: where to write the screenshot (default vaxo-demo.png)\n";
    return out;
}

int parse_command_line(int argc, char** argv, Options& options, std::string& error) {
    // validate has options of its own, parsed by validate_options.cpp.
    if (names_validate_command(argc, argv)) {
        options.command = "validate";
        std::string help;
        const int parsed = parse_validate_options(argc, argv, options.validate, error, help);
        if (parsed < 0) error = help;
        return parsed;
    }
    wxCmdLineParser parser(kEntries, argc, argv);
    parser.SetSwitchChars("-");
    parser.SetLogo(usage_text());
    // The help is ours; wxCmdLineParser's own messages go to stderr.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") return -1;
    }
    if (parser.Parse(false) != 0) {
        error = "cannot read the command line (see --help)";
        return 2;
    }
    options.json = parser.Found("json");
    options.controllers_file = read_option(parser, "controllers");
    options.lang = read_option(parser, "lang");
    options.plugin_path = read_option(parser, "plugin");
    options.image_file = read_option(parser, "image");
    options.screenshot_file = read_option(parser, "screenshot");
    for (size_t i = 0; i < parser.GetParamCount(); ++i) {
        const std::string param = parser.GetParam(i).utf8_string();
        if (i == 0)
            options.command = param;
        else
            options.args.push_back(param);
    }
    if (options.command.empty()) options.command = "window";
    const CommandInfo* command = find_command(options.command);
    if (!command) {
        error = "unknown command '" + options.command + "' (see --help)";
        return 2;
    }
    const int count = static_cast<int>(options.args.size());
    if (count < command->min_args || count > command->max_args) {
        error = std::string(command->name) + " takes " +
                (*command->arguments ? std::string(command->arguments) : std::string("no arguments"));
        return 2;
    }
    return 0;
}
