/*
 * Declares the validate command's options and turns their parsed text into a ValidateOptions. The
 * entries describe the options to the command-line parser, which leaves their values as strings in
 * Options. read_validate_options then checks those strings and stops at the first mistake with a
 * message for the user. Options that were not given keep the defaults of the struct.
 */
#include "workbench/commands/validate_options.h"

#include <cerrno>
#include <cstdlib>
#include <wx/tokenzr.h>

#include "validator/checks.h"
#include "workbench/commands/command_line.h"

namespace {

wxCmdLineEntryDesc option(const char* name, const char* description) {
    return {wxCMD_LINE_OPTION, nullptr, name, description, wxCMD_LINE_VAL_STRING, 0};
}

wxCmdLineEntryDesc flag(const char* name, const char* description) {
    return {wxCMD_LINE_SWITCH, nullptr, name, description, wxCMD_LINE_VAL_NONE, 0};
}

// Accepts plain decimal digits only, as strtoll alone would also take leading blanks, a sign or
// trailing text. With a range of 1 to 10, "7" passes, while "+7", "7x" and "11" are refused.
bool parse_count(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

// An absent option and one given an empty value look the same here. Where that matters, the caller
// has to ask parsed.own.count() instead.
std::string own(const Options& parsed, const char* name) {
    const auto found = parsed.own.find(name);
    return found == parsed.own.end() ? std::string() : found->second;
}

}  // namespace

std::vector<wxCmdLineEntryDesc> validate_entries() {
    return {
        flag("json", "print a JSON report instead of text"),
        option("plugin", "the library to validate (default: the workbench's plug-in)"),
        option("against", "a second library: run the same seeded sequences and name the first step that differs"),
        option("seed", "seed of the random sequences (default: a new one, printed first)"),
        option("repeat", "runs of each check, each with its own seed (default 1)"),
        option("level", "work per check, 1 (a smoke run) to 10 (the full counts; default 3)"),
        option("only", "the checks to run, by name, comma-separated"),
        flag("skip-gui", "skip the checks that build a panel (they need a display)"),
        option("timeout", "seconds one check run may take (default 120)"),
        option("jobs", "check runs at once, each in a process of its own (default 1)"),
        option("junit", "also write a JUnit XML report to this file"),
        option("memory-limit", "MiB of address space each check run may use, 0 for none (default 2048; none under the sanitizers)"),
        flag("memcheck", "run each check under valgrind's memcheck: its first error fails the check"),
        {wxCMD_LINE_OPTION, nullptr, "run-child", "", wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN},
    };
}

// These names have to match the rows in validate_entries.
std::vector<std::string> validate_number_options() { return {"seed", "repeat", "level", "timeout", "jobs", "memory-limit"}; }

std::string validate_checks_text() {
    std::string out = "\nChecks (each in a child process of its own; exit status 0 only when none failed):\n";
    for (int i = 0; i < kCheckCount; ++i) {
        std::string name = std::string("  ") + kChecks[i].name;
        // Lines up the summaries: the two leading spaces and the name fill 24 columns, and a
        // longer name would be cut there.
        name.resize(24, ' ');
        out += name + kChecks[i].summary + (kChecks[i].needs_gui ? " (display)" : "") + "\n";
    }
    return out;
}

// Values are stored as they are checked, so after a false return `options` is partly filled and
// should not be used.
bool read_validate_options(const Options& parsed, ValidateOptions& options, std::string& error) {
    options.plugin = parsed.plugin_path;
    options.json = parsed.json;
    options.against = own(parsed, "against");
    // A switch has no value to read; being present is what turns it on.
    options.skip_gui = parsed.own.count("skip-gui") > 0;
    options.memcheck = parsed.own.count("memcheck") > 0;
    options.run_child = own(parsed, "run-child");
    options.junit_file = own(parsed, "junit");
    if (const std::string seed = own(parsed, "seed"); !seed.empty()) {
        errno = 0;
        char* end = nullptr;
        // A seed may use all 64 bits, more than parse_count's signed type holds. strtoull would
        // accept "-1" and wrap it to the largest value, which the digit check below prevents, and
        // 18446744073709551616 is caught through errno.
        options.seed = std::strtoull(seed.c_str(), &end, 10);
        if (seed.find_first_not_of("0123456789") != std::string::npos || errno != 0 || *end) {
            error = "--seed '" + seed + "' is not a number from 0 to 18446744073709551615";
            return false;
        }
        options.has_seed = true;
    }
    // The counts, each with the range it takes and how a mistake is worded.
    const struct {
        const char* name;
        long long low, high;
        const char* wanted;
        int ValidateOptions::*field;
    } counts[] = {
        {"repeat", 1, 1000000, "a count from 1 to 1000000", &ValidateOptions::repeat},
        {"level", 1, 10, "1 to 10", &ValidateOptions::level},
        {"jobs", 1, 256, "a count from 1 to 256", &ValidateOptions::jobs},
        {"memory-limit", 0, 1048576, "a number of MiB from 0 (none) to 1048576", &ValidateOptions::memory_limit_mib},
    };
    for (const auto& count : counts) {
        const std::string text = own(parsed, count.name);
        if (text.empty()) continue;
        long long value = 0;
        if (!parse_count(text, count.low, count.high, value)) {
            error = std::string("--") + count.name + " '" + text + "' is not " + count.wanted;
            return false;
        }
        // Every upper limit in the table fits an int, so the cast loses nothing once parse_count
        // has accepted the value.
        options.*count.field = static_cast<int>(value);
    }
    if (const std::string timeout = own(parsed, "timeout"); !timeout.empty()) {
        char* end = nullptr;
        const double seconds = std::strtod(timeout.c_str(), &end);
        // Written as !(seconds > 0) so that "nan", which strtod accepts, is refused along with
        // zero and negatives; "inf" fails the upper limit of 86400, one day. Fractions such as
        // "0.5" pass.
        if (end == timeout.c_str() || *end || !(seconds > 0) || seconds > 86400) {
            error = "--timeout '" + timeout + "' is not a number of seconds above 0";
            return false;
        }
        options.timeout_seconds = seconds;
    }
    // Asks whether the option is present, not whether it has text, so that an empty list reaches
    // the loop and is refused instead of running every check.
    if (parsed.own.count("only")) {
        const std::string only = own(parsed, "only");
        // Every name between commas counts: an empty one is a mistake, not "all".
        wxStringTokenizer names(wxString::FromUTF8(only), ",", wxTOKEN_RET_EMPTY_ALL);
        // The body runs once before asking for more tokens, because an empty string has none to
        // offer and its empty name must still be reported. In "a,,b" the second pass finds the
        // empty name.
        do {
            const std::string name = names.GetNextToken().Trim().Trim(false).utf8_string();
            if (name.empty()) {
                error = "--only '" + only + "' holds an empty check name (see validate --help)";
                return false;
            }
            if (!find_check(name)) {
                error = "no check is named '" + name + "' (see validate --help)";
                return false;
            }
            // Names keep the order they were given in, and one given twice is listed twice.
            options.only.push_back(name);
        } while (names.HasMoreTokens());
    }
    return true;
}
