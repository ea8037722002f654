// Turns the JSON results of the benchmark programs into one table: each figure
// with our time, its floor's time, their ratio, the goal and whether it is met.
// Usage: bench_table [--json OUT] RESULTS.json...
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

struct Measure {
    // NAN means not measured; it carries through to the ratio and prints as a dash.
    double value = NAN;  // microseconds, or bytes for a memory figure
    double goal = 0;
    bool bytes = false;
};

struct Figure {
    std::string name;
    Measure ours, floor;
    double goal = 0;
    bool bytes = false;
    double order = 0;  // of registration within its program; figures of later files follow
};

// Brings every time to one unit so that ratios can be taken: 2500 ns gives 2.5, 3 ms gives 3000. A
// missing or other unit is taken as microseconds already.
double in_microseconds(const json& run) {
    const double t = run.value("real_time", 0.0);
    const std::string unit = run.value("time_unit", "us");
    if (unit == "ns") return t / 1000;
    if (unit == "ms") return t * 1000;
    if (unit == "s") return t * 1e6;
    return t;
}

// A run's name is "FIGURE:ROLE" followed by Google Benchmark's own "/..." parts.
std::string figure_and_role(const json& run) {
    // run_name is preferred because an aggregate's name has a suffix such as "_median", which
    // would split it from its figure. "save:ours/iterations:1/real_time" becomes "save:ours"; a
    // figure's own name must hold no slash, or it would be cut there.
    const std::string name = run.value("run_name", run.value("name", ""));
    return name.substr(0, name.find('/'));
}

// Finds the figure or appends an empty one, which lets the ours and floor runs, or runs from
// several files, fill the same row. The reference points into the vector, so it must not be used
// after another call that may append.
Figure& figure_named(std::vector<Figure>& figures, const std::string& name) {
    for (Figure& f : figures)
        if (f.name == name) return f;
    figures.push_back(Figure{name, {}, {}, 0, false});
    return figures.back();
}

// Medians when the programs ran repeatedly, else the single run; figures in
// the order the programs ran them.
void collect(const json& results, std::vector<Figure>& figures, double file_index) {
    // The map sorts by name, so this list keeps the order of first appearance.
    std::vector<std::string> order;
    std::map<std::string, json> chosen;
    for (const json& run : results.at("benchmarks")) {
        const std::string name = figure_and_role(run);
        const bool aggregate = run.value("run_type", "") == "aggregate";
        if (aggregate && run.value("aggregate_name", "") != "median") continue;
        if (!chosen.count(name)) order.push_back(name);
        // A median replaces whatever was chosen before it, and no single run replaces a median.
        // Without a median, the last run of that name wins.
        if (aggregate || !chosen.count(name) || chosen[name].value("run_type", "") != "aggregate")
            chosen[name] = run;
    }
    for (const std::string& name : order) {
        const json& run = chosen[name];
        // Splitting at the last colon lets a figure's name contain colons itself.
        const size_t colon = name.rfind(':');
        if (colon == std::string::npos) continue;
        const std::string role = name.substr(colon + 1);
        Figure& f = figure_named(figures, name.substr(0, colon));
        // Files count from 1, so a set order is at least 1e6 and 0 can mean unset. Counter 3 in
        // the second file gives 2000003, after everything in the first file as long as a program
        // registers fewer than a million runs. The first role seen sets it.
        if (f.order == 0) f.order = file_index * 1e6 + run.value("order", static_cast<double>(figures.size()));
        // A run without a goal, such as the floor, leaves the figure's goal as it was.
        if (run.contains("goal") && run["goal"].get<double>() > 0) f.goal = run["goal"].get<double>();
        if (role == "bytes") {
            f.bytes = true;
            f.ours.value = run.value("ours_bytes", NAN);
            f.floor.value = run.value("floor_bytes", NAN);
        } else if (role == "ours") {
            f.ours.value = in_microseconds(run);
        } else if (role == "floor") {
            f.floor.value = in_microseconds(run);
        }
    }
}

std::string amount(double value, bool bytes) {
    char text[32];
    // Tested first because NaN fails every comparison below and would be printed as nanoseconds.
    // Otherwise the unit follows the size: 1500 gives "1.50 ms" and 0.25 gives "250.0 ns".
    if (std::isnan(value)) return "-";
    if (bytes) std::snprintf(text, sizeof text, "%.0f B", value);
    else if (value >= 1e6) std::snprintf(text, sizeof text, "%.2f s", value / 1e6);
    else if (value >= 1000) std::snprintf(text, sizeof text, "%.2f ms", value / 1000);
    else if (value >= 1) std::snprintf(text, sizeof text, "%.2f us", value);
    else std::snprintf(text, sizeof text, "%.1f ns", value * 1000);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string json_out;
    std::vector<Figure> figures;
    double files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json" && i + 1 < argc) {
            json_out = argv[++i];
            continue;
        }
        std::ifstream in(arg);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read\n", arg.c_str());
            return 2;
        }
        try {
            // A syntax error and a missing "benchmarks" key both end up in the catch below.
            // Nothing is printed until all files are read, so a bad one leaves no partial table.
            collect(json::parse(in), figures, ++files);
        } catch (const json::exception& e) {
            std::fprintf(stderr, "%s: %s\n", arg.c_str(), e.what());
            return 2;
        }
    }

    std::stable_sort(figures.begin(), figures.end(),
                     [](const Figure& a, const Figure& b) { return a.order < b.order; });
    json table = json::array();
    int missed = 0;
    std::printf("| figure | ours | floor | ratio | goal | |\n|---|---|---|---|---|---|\n");
    for (const Figure& f : figures) {
        const double ratio = f.ours.value / f.floor.value;
        const bool has_goal = f.goal > 0;
        // A missing measurement makes the ratio NaN, which fails this comparison, so a figure with
        // a goal but no result counts as missed. The test uses the unrounded ratio: 4.003 against
        // a goal of 4 prints as "4.00x" and is still missed.
        const bool met = has_goal && ratio <= f.goal;
        if (has_goal && !met) ++missed;
        char ratio_text[32], goal_text[32];
        // When the format is just "-", printf's rules let the extra argument go unused.
        std::snprintf(ratio_text, sizeof ratio_text, std::isnan(ratio) ? "-" : "%.2fx", ratio);
        std::snprintf(goal_text, sizeof goal_text, has_goal ? "<= %.1fx" : "-", f.goal);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", f.name.c_str(), amount(f.ours.value, f.bytes).c_str(),
                    amount(f.floor.value, f.bytes).c_str(), ratio_text, goal_text,
                    has_goal ? (met ? "met" : "MISSED") : "growth");
        // Null marks what was not measured, and also goal and met for a growth figure, so false in
        // met always means a missed goal. Times stay in microseconds here, whatever unit the
        // printed table picked.
        json row = {{"figure", f.name},
                    {"unit", f.bytes ? "bytes" : "us"},
                    {"ours", std::isnan(f.ours.value) ? json() : json(f.ours.value)},
                    {"floor", std::isnan(f.floor.value) ? json() : json(f.floor.value)},
                    {"ratio", std::isnan(ratio) ? json() : json(ratio)},
                    {"goal", has_goal ? json(f.goal) : json()},
                    {"met", has_goal ? json(met) : json()}};
        table.push_back(row);
    }
    std::printf("\n%d of the goals missed\n", missed);
    if (!json_out.empty()) {
        std::ofstream out(json_out);
        out << json({{"figures", table}}).dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "%s: cannot write\n", json_out.c_str());
            return 2;
        }
    }
    // Missed goals do not change the exit status; a caller has to read the printed count or the
    // met fields.
    return 0;
}
