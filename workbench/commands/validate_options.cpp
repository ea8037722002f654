#include "workbench/commands/validate_options.h"

#include <cerrno>
#include <cstdlib>
#include <wx/cmdline.h>
#include <wx/msgout.h>
#include <wx/tokenzr.h>

#include "validator/checks.h"

namespace {

const wxCmdLineEntryDesc kValidateEntries[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_OPTION, nullptr, "plugin", "the library to validate", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "against", "a second library to compare step by step", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "seed", "seed of the random sequences", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "repeat", "runs of each check, each with its own seed", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "level", "work per check, 1 (smoke) to 10 (full)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "only", "the checks to run, by name, comma-separated", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "skip-gui", "skip the checks that build a panel", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "timeout", "seconds one check run may take", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "jobs", "check runs at once, each in its own process", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "junit", "write a JUnit XML report to FILE", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "json", "print a JSON report instead of text", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "validate", wxCMD_LINE_VAL_STRING, 0},
    wxCMD_LINE_DESC_END,
};

bool is_switch(const std::string& arg) {
    return arg == "-h" || arg == "--help" || arg == "--json" || arg == "--skip-gui";
}

std::string found(const wxCmdLineParser& parser, const char* name) {
    wxString value;
    return parser.Found(name, &value) ? value.utf8_string() : std::string();
}

bool parse_count(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

}  // namespace

bool names_validate_command(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return i + 1 < argc && std::string(argv[i + 1]) == "validate";
        if (arg.size() > 1 && arg[0] == '-') {
            // Every option but the switches takes a value, given with '=' or as the next word.
            if (!is_switch(arg) && arg.find('=') == std::string::npos) ++i;
            continue;
        }
        return arg == "validate";
    }
    return false;
}

std::string validate_usage_text() {
    std::string out =
        "Usage: vaxo-workbench validate [OPTIONS]\n\n"
        "Checks the host contract of a plug-in library through its twelve vaxo_* exports.\n"
        "Each check runs in a child process of its own; every failure prints the command\n"
        "line that replays it. Exit status 0 only when no check failed.\n\n"
        "Options:\n"
        "  --plugin PATH     the library to validate (default: the workbench's plug-in)\n"
        "  --against OTHER   run the same seeded sequences on OTHER and name the first\n"
        "                    step where the two differ\n"
        "  --seed N          seed of the random sequences (default: a new one, printed)\n"
        "  --repeat N        runs of each check, each with its own seed (default 1)\n"
        "  --level 1..10     work per check: 1 a smoke run, 10 the full counts (default 3)\n"
        "  --only A,B        run only the checks named\n"
        "  --skip-gui        skip the checks that build a panel (they need a display)\n"
        "  --timeout S       seconds one check run may take (default 120)\n"
        "  --jobs N          run up to N check runs at once (default 1)\n"
        "  --junit FILE      also write a JUnit XML report\n"
        "  --json            print a JSON report instead of text\n\n"
        "Checks:\n";
    for (int i = 0; i < kCheckCount; ++i) {
        std::string name = std::string("  ") + kChecks[i].name;
        name.resize(24, ' ');
        out += name + kChecks[i].summary + (kChecks[i].needs_gui ? " (display)" : "") + "\n";
    }
    return out;
}

int parse_validate_options(int argc, char** argv, ValidateOptions& options, std::string& error, std::string& help) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            help = validate_usage_text();
            return -1;
        }
    }
    // wxCmdLineParser reports its own complaints through wxMessageOutput.
    if (!wxMessageOutput::Get()) wxMessageOutput::Set(new wxMessageOutputStderr);
    wxCmdLineParser parser(kValidateEntries, argc, argv);
    parser.SetSwitchChars("-");
    if (parser.Parse(false) != 0) {
        error = "validate: cannot read the command line (see validate --help)";
        return 2;
    }
    options.plugin = found(parser, "plugin");
    options.against = found(parser, "against");
    options.skip_gui = parser.Found("skip-gui");
    options.json = parser.Found("json");
    options.junit_file = found(parser, "junit");
    long long value = 0;
    if (const std::string seed = found(parser, "seed"); !seed.empty()) {
        errno = 0;
        char* end = nullptr;
        options.seed = std::strtoull(seed.c_str(), &end, 10);
        if (seed.find_first_not_of("0123456789") != std::string::npos || errno != 0 || *end) {
            error = "validate: --seed '" + seed + "' is not a number from 0 to 18446744073709551615";
            return 2;
        }
        options.has_seed = true;
    }
    if (const std::string repeat = found(parser, "repeat"); !repeat.empty()) {
        if (!parse_count(repeat, 1, 1000000, value)) {
            error = "validate: --repeat '" + repeat + "' is not a count from 1 to 1000000";
            return 2;
        }
        options.repeat = static_cast<int>(value);
    }
    if (const std::string level = found(parser, "level"); !level.empty()) {
        if (!parse_count(level, 1, 10, value)) {
            error = "validate: --level '" + level + "' is not 1 to 10";
            return 2;
        }
        options.level = static_cast<int>(value);
    }
    if (const std::string jobs = found(parser, "jobs"); !jobs.empty()) {
        if (!parse_count(jobs, 1, 256, value)) {
            error = "validate: --jobs '" + jobs + "' is not a count from 1 to 256";
            return 2;
        }
        options.jobs = static_cast<int>(value);
    }
    if (const std::string timeout = found(parser, "timeout"); !timeout.empty()) {
        char* end = nullptr;
        const double seconds = std::strtod(timeout.c_str(), &end);
        if (end == timeout.c_str() || *end || !(seconds > 0) || seconds > 86400) {
            error = "validate: --timeout '" + timeout + "' is not a number of seconds above 0";
            return 2;
        }
        options.timeout_seconds = seconds;
    }
    if (const std::string only = found(parser, "only"); !only.empty()) {
        wxStringTokenizer names(wxString::FromUTF8(only), ",", wxTOKEN_STRTOK);
        while (names.HasMoreTokens()) {
            const std::string name = names.GetNextToken().Trim().Trim(false).utf8_string();
            if (!find_check(name)) {
                error = "validate: no check is named '" + name + "' (see validate --help)";
                return 2;
            }
            options.only.push_back(name);
        }
    }
    return 0;
}
