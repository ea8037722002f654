// Every command the README shows with its output ("$ vaxo-workbench ..." in a
// code block) is run as written, from the repository root, and the first
// lines it prints are the README's. The README writes the build folder as
// /path/to/build; run times and memory peaks are left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Example {
    std::string command;
    std::vector<std::string> shown;  // the lines below it, up to "..." or the block's end
};

std::vector<Example> readme_examples() {
    std::ifstream readme(std::string(VAXO_SOURCE_DIR) + "/README.md");
    std::vector<Example> examples;
    bool in_block = false, taking = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("```", 0) == 0) {
            in_block = !in_block;
            taking = false;
            continue;
        }
        if (!in_block) continue;
        if (line.rfind("$ vaxo-workbench ", 0) == 0) {
            examples.push_back({line.substr(2), {}});
            taking = true;
        } else if (taking && line == "...") {
            taking = false;
        } else if (taking) {
            examples.back().shown.push_back(line);
        }
    }
    return examples;
}

// The build folder as the README writes it; run times and memory peaks,
// which differ from run to run, as "T s" and "N MiB", and the memory limit,
// which differs from build to build.
std::string as_in_readme(std::string text, const std::string& build_dir) {
    for (size_t at; (at = text.find(build_dir)) != std::string::npos;) text.replace(at, build_dir.size(), "/path/to/build");
    text = std::regex_replace(text, std::regex(R"(\b\d+\.\d\d s\b)"), "T s");
    text = std::regex_replace(text, std::regex(R"(\bpeak \d+ MiB\b)"), "peak N MiB");
    // The sanitizers' builds run the checks without an address-space limit.
    return std::regex_replace(text, std::regex(R"(memory limit (none|\d+ MiB))"), "memory limit M");
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Readme, EveryShownCommandPrintsWhatTheReadmeShows) {
    const std::string program = VAXO_WORKBENCH_EXE;
    const std::string bin_dir = program.substr(0, program.rfind('/'));
    const std::string build_dir = bin_dir.substr(0, bin_dir.rfind('/'));
    const std::vector<Example> examples = readme_examples();
    ASSERT_GE(examples.size(), 5u) << "the README shows fewer commands than it did";
    for (const Example& example : examples) {
        SCOPED_TRACE(example.command);
        std::string command = example.command;
        for (size_t at; (at = command.find("/path/to/build")) != std::string::npos;) command.replace(at, 14, build_dir);
        const std::string shell = "cd '" VAXO_SOURCE_DIR "' && PATH='" + bin_dir + "':$PATH LANG=C.UTF-8 " + command + " 2>&1";
        std::string out;
        FILE* pipe = popen(shell.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
        const std::vector<std::string> printed = lines_of(as_in_readme(out, build_dir));
        ASSERT_FALSE(example.shown.empty());
        const size_t compared = std::min<size_t>(example.shown.size(), 4);
        ASSERT_GE(printed.size(), compared) << out;
        for (size_t i = 0; i < compared; ++i)
            EXPECT_EQ(printed[i], as_in_readme(example.shown[i], build_dir)) << "line " << i + 1 << " of\n" << out;
    }
}

}  // namespace
