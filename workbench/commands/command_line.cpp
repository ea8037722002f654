/*
 * Turns argv into Options with wxCmdLineParser, driven by one table of commands.
 * parse_command_line finds the command's name, takes it out of the arguments and parses the rest
 * with that command's rows, or with the program's own when no known command is named.
 * WideArguments carries the arguments through the wide-text parser and back to bytes, and
 * read_parsed fills the options from them. Usage, version and mistakes are printed here, and the
 * returned CommandLine tells the caller whether to run the command or to end well or badly. The
 * help text and the search for the command read the same table.
 */
#include "workbench/commands/command_line.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
#include <wx/msgout.h>

#include "workbench/commands/commands.h"
#include "workbench/commands/validate_options.h"
#include "hostside/formats/ini_text.h"

namespace {

constexpr const char* kProgram = "vaxo-workbench";

// Rows that more than one command shares.
const wxCmdLineEntryDesc kJson = {wxCMD_LINE_SWITCH, nullptr, "json", "machine-readable output (JSON on standard output)",
                                  wxCMD_LINE_VAL_NONE, 0};
const wxCmdLineEntryDesc kControllers = {wxCMD_LINE_OPTION, nullptr, "controllers",
                                         "controller set INI file instead of the built-in three",
                                         wxCMD_LINE_VAL_STRING, 0};
const wxCmdLineEntryDesc kPlugin = {wxCMD_LINE_OPTION, nullptr, "plugin",
                                    "the plug-in library to load (default: the one installed beside this program)",
                                    wxCMD_LINE_VAL_STRING, 0};

// The parser's usage and synopsis both show a parameter by its description, so the name goes
// there. Without flags the parameter is mandatory. The row keeps the bare pointer, so `name` must
// live as long as the row; the callers pass literals.
wxCmdLineEntryDesc parameter(const char* name, int flags = 0) {
    return {wxCMD_LINE_PARAM, nullptr, nullptr, name, wxCMD_LINE_VAL_STRING, flags};
}

// Every command takes these.
const std::vector<wxCmdLineEntryDesc> kCommon = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_OPTION, nullptr, "lang",
     "language of the panel texts, e.g. de; en for English (default: from LANG and LC_MESSAGES)",
     wxCMD_LINE_VAL_STRING, 0},
};

const wxCmdLineEntryDesc kVersion = {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit",
                                     wxCMD_LINE_VAL_NONE, 0};

// Prints through stdio, so the order with the program's other output holds.
class FileOutput : public wxMessageOutput {
public:
    FileOutput(FILE* file, const char* prefix = "") : file_(file), prefix_(prefix) {}
    void Output(const wxString& text) override {
        // The buffer must live until fprintf has read it. The text goes out as UTF-8 whatever the
        // locale.
        const wxScopedCharBuffer utf8 = text.utf8_str();
        std::fprintf(file_, "%s%s", prefix_, utf8.data());
        if (!text.EndsWith("\n")) std::fputc('\n', file_);
        // Flushed at once, so text on standard output and standard error appears in the order it
        // was written.
        std::fflush(file_);
    }

private:
    FILE* file_;
    const char* prefix_;
};

// Replaces the message output for as long as it lives.
class MessageOutputTo {
public:
    // Set returns the output that was in place, and the destructor puts it back. Two of these must
    // therefore end in the reverse order of their creation, as nested scopes do, or a destroyed
    // output would stay installed.
    MessageOutputTo(FILE* file, const char* prefix = "") : output_(file, prefix) {
        previous_ = wxMessageOutput::Set(&output_);
    }
    ~MessageOutputTo() { wxMessageOutput::Set(previous_); }

private:
    FileOutput output_;
    wxMessageOutput* previous_;
};

// Tells whether the argument after `arg` is its value. The command is not known yet at this point,
// so the options of every command count. Only the exact form --name matches: --plugin=x carries
// its value itself, and the argument after it must not be skipped.
bool takes_value(const std::string& arg) {
    for (const CommandInfo& command : kCommands)
        for (const wxCmdLineEntryDesc& entry : command.entries)
            if (entry.kind == wxCMD_LINE_OPTION && entry.longName && arg == std::string("--") + entry.longName)
                return true;
    // Each option row in kCommon has a long name, so it is used here without a test for null.
    for (const wxCmdLineEntryDesc& entry : kCommon)
        if (entry.kind == wxCMD_LINE_OPTION && arg == std::string("--") + entry.longName) return true;
    return false;
}

// The index of the command's name in argv, 0 when none is given.
int command_position(int argc, char** argv) {
    // For "--plugin p.so inspect a.img" the option at 1 skips its value at 2, and 3 is returned.
    // After "--" the next argument is the name even if it starts with a dash, and a lone "-"
    // counts as a name. Position 0 can mean "none" because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return i + 1 < argc ? i + 1 : 0;
        if (arg.size() < 2 || arg[0] != '-') return i;
        if (takes_value(arg)) ++i;
    }
    return 0;
}

// The packet command gives "packet [--json] [--controllers VALUE] [--plugin VALUE] IMAGE";
// optional parameters stand in brackets too.
std::string synopsis(const CommandInfo& command) {
    std::string out = command.name;
    for (const wxCmdLineEntryDesc& entry : command.entries) {
        if (entry.kind == wxCMD_LINE_SWITCH) out += std::string(" [--") + entry.longName + "]";
        if (entry.kind == wxCMD_LINE_OPTION) out += std::string(" [--") + entry.longName + " VALUE]";
        if (entry.kind == wxCMD_LINE_PARAM)
            out += (entry.flags & wxCMD_LINE_PARAM_OPTIONAL) ? std::string(" [") + entry.description + "]"
                                                            : std::string(" ") + entry.description;
    }
    return out;
}

void add_commands_text(wxCmdLineParser& parser) {
    std::string text = "\nCommands (the window when none is given; COMMAND --help shows its options):\n";
    for (const CommandInfo& command : kCommands)
        text += "  " + synopsis(command) + "\n      " + command.summary + "\n";
    // Each command's own options once, with the commands that take them.
    text += "\nOptions of the commands:\n";
    // Rows already printed, compared by long name. The first command that has an option supplies
    // its description, so commands that share a name should mean the same by it.
    std::vector<const wxCmdLineEntryDesc*> listed;
    for (const CommandInfo& command : kCommands) {
        for (const wxCmdLineEntryDesc& entry : command.entries) {
            if (entry.kind == wxCMD_LINE_PARAM || (entry.flags & wxCMD_LINE_HIDDEN)) continue;
            bool seen = false;
            for (const wxCmdLineEntryDesc* done : listed) seen = seen || std::string(done->longName) == entry.longName;
            if (seen) continue;
            listed.push_back(&entry);
            std::string users;
            for (const CommandInfo& other : kCommands)
                for (const wxCmdLineEntryDesc& e : other.entries)
                    if (e.kind != wxCMD_LINE_PARAM && std::string(e.longName) == entry.longName)
                        users += (users.empty() ? "" : ", ") + std::string(other.name);
            std::string head = std::string("  --") + entry.longName + (entry.kind == wxCMD_LINE_OPTION ? " VALUE" : "");
            // Descriptions start at column 24: "  --json" has 8 characters and gets 16 spaces. A
            // head longer than 22 characters pushes its description to the right but keeps two
            // spaces before it.
            head.resize(std::max<size_t>(head.size() + 2, 24), ' ');
            text += head + entry.description + " (" + users + ")\n";
        }
    }
    text += "\nLimits: a saved image is at most 472 bytes, a controller set at most 4 MiB,\n"
            "a job at most 64 MiB, lines at most 4096 bytes; inputs must be regular files.\n"
            "\nExit status: 0 done, 1 a bad file or a failed step, 2 a bad command line,\n"
            "3 upgrade found the plug-in's result inconsistent.";
    parser.AddUsageText(wxString::FromUTF8(text));
}

// argv as wxCmdLineParser takes it, owning its strings. The parser works on
// wide text, but a path is bytes: an argument that is not UTF-8 reaches it
// as a placeholder, and what it parsed is turned back into the very bytes
// given (raw()), whatever the locale.
class WideArguments {
public:
    void add(const std::string& arg) {
        if (is_utf8(arg)) {
            strings_.push_back(wxString::FromUTF8(arg).ToStdWstring());
            return;
        }
        // --name=VALUE keeps its name for the parser; only the value is held back.
        const size_t equals = arg.find('=');
        // The name is split off only if it is UTF-8 itself; otherwise the whole argument is held
        // back.
        const bool named = arg.rfind("--", 0) == 0 && equals != std::string::npos &&
                           is_utf8(std::string_view(arg).substr(0, equals));
        // With --plugin=BYTES the parser sees "--plugin=" and a placeholder, and BYTES is stored
        // under that placeholder. An argument held back whole does not start with a dash any more,
        // so the parser takes it as a parameter or as the value of the option before it.
        const std::string head = named ? arg.substr(0, equals + 1) : std::string();
        // The map grows by one with each argument held back, so its size gives every placeholder a
        // number of its own.
        const std::string token = kPlaceholderMark + std::to_string(raw_.size()) + kPlaceholderMark;
        raw_.emplace(token, arg.substr(head.size()));
        strings_.push_back(wxString::FromUTF8(head + token).ToStdWstring());
    }
    int count() const { return static_cast<int>(strings_.size()); }
    // Builds an argv with a null at its end. The pointers lead into `strings_` and `pointers_`, so
    // they hold only until the next add() or pointers() and no longer than this object. An empty
    // argument yields a pointer to its terminator.
    wxChar** pointers() {
        pointers_.clear();
        for (std::wstring& arg : strings_) pointers_.push_back(&arg[0]);
        pointers_.push_back(nullptr);
        return pointers_.data();
    }
    // A parsed value as the bytes given on the command line.
    std::string raw(const wxString& parsed) const {
        // Only a text that is a placeholder as a whole is looked up; any other was UTF-8 from the
        // start and is returned as such.
        const std::string text = parsed.utf8_string();
        const auto found = raw_.find(text);
        return found == raw_.end() ? text : found->second;
    }

private:
    // A private-use character: no argument that is UTF-8 takes this form by chance.
    static constexpr const char* kPlaceholderMark = "\xEE\x80\x80";
    // Owns the text that `pointers_` refers to; adding to it may move the strings.
    std::vector<std::wstring> strings_;
    std::vector<wxChar*> pointers_;
    // From each placeholder to the bytes it replaced.
    std::map<std::string, std::string> raw_;
};

// The value of an option as text ("" for a switch). Every option is taken as
// a string: each command checks its own values and words its own mistakes.
bool found_value(const wxCmdLineParser& parser, const WideArguments& args, const wxCmdLineEntryDesc& entry,
                 std::string& text) {
    // A switch has no value to fetch, so only its presence is asked.
    if (entry.kind == wxCMD_LINE_SWITCH) {
        text.clear();
        return parser.Found(entry.longName);
    }
    wxString value;
    // This overload of Found reads string options only, so option rows have to be declared
    // wxCMD_LINE_VAL_STRING, even those that take a number.
    if (!parser.Found(entry.longName, &value)) return false;
    text = args.raw(value);
    return true;
}

void read_parsed(const wxCmdLineParser& parser, const WideArguments& args, const CommandInfo& command,
                 Options& options) {
    wxString value;
    // This option is in kCommon and not among the command's entries, so the loop below would miss
    // it.
    if (parser.Found("lang", &value)) options.lang = args.raw(value);
    for (const wxCmdLineEntryDesc& entry : command.entries) {
        std::string text;
        if (entry.kind == wxCMD_LINE_PARAM || !found_value(parser, args, entry, text)) continue;
        const std::string name = entry.longName;
        // Five names have a field of their own in Options. Any other option goes into `own` under
        // its long name, for the command to read: --vcd out.vcd becomes own["vcd"] = "out.vcd". A
        // new option of one command thus needs no change here.
        if (name == "json") options.json = true;
        else if (name == "controllers") options.controllers_file = text;
        else if (name == "plugin") options.plugin_path = text;
        else if (name == "image") options.image_file = text;
        else if (name == "screenshot") options.screenshot_file = text;
        else options.own[name] = text;
    }
    // Parameters keep their order on the command line, so a command tells them apart by position:
    // for upgrade, IN is args[0] and OUT is args[1].
    for (size_t i = 0; i < parser.GetParamCount(); ++i) options.args.push_back(args.raw(parser.GetParam(i)));
}

// The parser's usage, with <num> for the options that take a number: each
// command reads every value as text, to word its own mistakes.
void print_usage(const wxCmdLineParser& parser, const CommandInfo* command) {
    // Writes to whichever message output is installed, so the caller chooses the stream by
    // creating a MessageOutputTo first.
    wxString usage = parser.GetUsageString();
    if (command && command->number_options)
        for (const std::string& name : command->number_options()) {
            // Covers both ways of writing an option's value, after a space and after "=". Only the
            // usage text changes; the option is still parsed as a string.
            usage.Replace("--" + name + " <str>", "--" + name + " <num>");
            usage.Replace("--" + name + "=<str>", "--" + name + "=<num>");
        }
    wxMessageOutput::Get()->Output(usage);
}

// For a mistake that belongs to no known command, hence the program's own usage.
void print_usage_error(wxCmdLineParser& parser, const std::string& message) {
    MessageOutputTo err(stderr);
    wxMessageOutput::Get()->Output(wxString::FromUTF8(std::string(kProgram) + ": " + message));
    print_usage(parser, nullptr);
}

// The table a parser takes: the common rows, then the command's own. The
// program's own parser (`command` null) takes the window's options, but its
// parameter is the command, and it knows --version.
std::vector<wxCmdLineEntryDesc> entries_for(const CommandInfo* command) {
    std::vector<wxCmdLineEntryDesc> entries = kCommon;
    if (!command) entries.push_back(kVersion);
    // The result of find_command is used without a test, so kCommands must keep a row named
    // "window". Its JOB parameter is left out for the program's parser, where the command's name
    // takes that place.
    for (const wxCmdLineEntryDesc& entry : (command ? *command : *find_command("window")).entries)
        if (command || entry.kind != wxCMD_LINE_PARAM) entries.push_back(entry);
    if (!command) entries.push_back(parameter("COMMAND [ARGUMENTS]", wxCMD_LINE_PARAM_OPTIONAL));
    // The parser gets a bare pointer and reads rows until this one, so it must stay last.
    entries.push_back(wxCmdLineEntryDesc{wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0});
    return entries;
}

}  // namespace

// A row holds the name, the summary, whether a display is always needed, the options and
// parameters, and the function to run. Up to three optional functions follow: extra usage text, a
// test whether these options need a display, and the names of the options that take a number; each
// is tested for null before it is called. The table is built at program start from the rows above,
// which must stay defined before it. validate_entries() runs then too, so it must not rely on
// globals of other files that need initializing at run time.
const std::vector<CommandInfo> kCommands = {
    {"window", "the workbench window, optionally opening a job (the default)", true,
     {kControllers, kPlugin, parameter("JOB", wxCMD_LINE_PARAM_OPTIONAL)}, command_window},
    {"demo", "one edit from end to end through the real panel, printed, with a screenshot", true,
     {kJson, kControllers, kPlugin,
      {wxCMD_LINE_OPTION, nullptr, "screenshot", "where to write the screenshot (default vaxo-demo.png)",
       wxCMD_LINE_VAL_STRING, 0}},
     command_demo},
    {"inspect", "decode a saved image of any version, field by field", false, {kJson, parameter("IMAGE")},
     command_inspect},
    {"upgrade", "turn an image of any version into version 7 through the plug-in", false,
     {kJson, kControllers, kPlugin, parameter("IN"), parameter("OUT")}, command_upgrade},
    {"packet", "the output packet the plug-in builds for an image, decoded", false,
     {kJson, kControllers, kPlugin, parameter("IMAGE")}, command_packet},
    {"screenshot", "the panel as a user sees it, as a picture (PNG, JPEG, BMP, ... by the extension)", true,
     {kControllers, kPlugin,
      {wxCMD_LINE_OPTION, nullptr, "image", "the saved image to show (default: a fresh element)",
       wxCMD_LINE_VAL_STRING, 0},
      parameter("OUT")},
     command_screenshot},
    {"run", "what the controllers' outputs are after each element of a job: text, JSON, VCD, a picture", false,
     {kJson, kControllers, kPlugin,
      {wxCMD_LINE_OPTION, nullptr, "vcd", "write the outputs over the job as a VCD file for waveform viewers",
       wxCMD_LINE_VAL_STRING, 0},
      {wxCMD_LINE_OPTION, nullptr, "picture",
       "write the timeline as a picture (SVG for .svg, else PNG, JPEG, ... by the extension; needs a display)",
       wxCMD_LINE_VAL_STRING, 0},
      parameter("JOB")},
     command_run, run_usage_text, run_needs_display},
    {"validate", "host-contract checks of a plug-in library through its twelve exports", false, validate_entries(),
     command_validate, validate_checks_text, nullptr, validate_number_options},
};

// Some commands need a display only for certain options, so the function is asked when the fixed
// flag is false. `options` must be filled in by then.
bool command_needs_display(const CommandInfo& command, const Options& options) {
    return command.needs_display || (command.needs_display_with && command.needs_display_with(options));
}

// The name must match exactly; no abbreviations are accepted. Null means unknown, and a pointer
// that is returned stays good, as the table is const.
const CommandInfo* find_command(const std::string& name) {
    for (const CommandInfo& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

const char* workbench_version() { return VAXO_VERSION; }

CommandLine parse_command_line(int argc, char** argv, Options& options) {
    const int at = command_position(argc, argv);
    // Without a name the window command applies: "--plugin p.so" alone is parsed by the program's
    // parser, whose table includes the window's options, and read_parsed then reads it with the
    // window's rows.
    const std::string name = at ? argv[at] : "window";
    const CommandInfo* command = find_command(name);
    // Without a known command it is the program's own parser that speaks.
    const bool top = !at || !command;

    // The parser sees the arguments without the command's name, and a program
    // name that has it, for its usage line.
    WideArguments args;
    args.add(top ? std::string(kProgram) : std::string(kProgram) + " " + name);
    for (int i = 1; i < argc; ++i)
        if (i != at) args.add(argv[i]);
    const std::vector<wxCmdLineEntryDesc> entries = entries_for(top ? nullptr : command);
    wxCmdLineParser parser(entries.data(), args.count(), args.pointers());
    // On Windows the parser also accepts "/" as a switch character by default, which would turn a
    // path such as /tmp/a into an option.
    parser.SetSwitchChars("-");
    if (top) add_commands_text(parser);
    else if (command->usage_extra) parser.AddUsageText(wxString::FromUTF8(command->usage_extra()));

    // Checked only now because the message is followed by the usage text, which needs the finished
    // parser.
    if (!command) {
        print_usage_error(parser, "unknown command '" + name + "'");
        return CommandLine::bad;
    }
    int result;
    {
        // Sends the parser's own complaints to standard error under the program's name. The
        // argument false keeps it from adding its usage, which print_usage writes below with the
        // number options adjusted.
        MessageOutputTo err(stderr, "vaxo-workbench: ");
        result = parser.Parse(false);
    }
    const CommandInfo* shown = top ? nullptr : command;
    // Parse returns a negative value when help was asked for, a positive one for a mistake and 0
    // when all is well. Help that was asked for is a result and goes to standard output; after a
    // mistake the same text goes to standard error.
    if (result < 0) {
        MessageOutputTo out(stdout);
        print_usage(parser, shown);
        return CommandLine::done;
    }
    if (result > 0) {
        MessageOutputTo err(stderr);
        print_usage(parser, shown);
        return CommandLine::bad;
    }
    // Asked of the program's parser only, since entries_for adds the version row there and Found
    // expects a declared name.
    if (top && parser.Found("version")) {
        std::printf("%s %s\n", kProgram, workbench_version());
        return CommandLine::done;
    }
    // `options` is first written here, so a caller that gets done or bad finds it as it was passed
    // in.
    options.command = name;
    read_parsed(parser, args, *command, options);
    return CommandLine::run;
}
