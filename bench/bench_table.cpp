// Turns the JSON results of the benchmark programs into one table: each figure
// with our time, its floor's time, their ratio, the goal and whether it is met.
// Usage: bench_table [--json OUT] RESULTS.json...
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
    double value = NAN;  // microseconds, or bytes for a memory figure
    double goal = 0;
    bool bytes = false;
};

struct Figure {
    std::string name;
    Measure ours, floor;
    double goal = 0;
    bool bytes = false;
};

double in_microseconds(const json& run) {
    const double t = run.value("real_time", 0.0);
    const std::string unit = run.value("time_unit", "us");
    if (unit == "ns") return t / 1000;
    if (unit == "ms") return t * 1000;
    if (unit == "s") return t * 1e6;
    return t;
}

// Medians when the programs ran repeatedly, else the single run.
void collect(const json& results, std::vector<Figure>& figures) {
    std::map<std::string, json> medians, singles;
    std::vector<std::string> order;
    for (const json& run : results.at("benchmarks")) {
        const std::string name = run.value("run_name", run.value("name", ""));
        if (run.value("run_type", "") == "aggregate") {
            if (run.value("aggregate_name", "") == "median") medians[name] = run;
            continue;
        }
        if (!singles.count(name)) order.push_back(name);
        singles[name] = run;
    }
    for (const auto& [name, run] : medians)
        if (!singles.count(name)) order.push_back(name), singles[name] = run;
    for (const std::string& name : order) {
        const json& run = medians.count(name) ? medians[name] : singles[name];
        const size_t colon = name.rfind(':');
        if (colon == std::string::npos) continue;
        const std::string figure = name.substr(0, colon), role = name.substr(colon + 1);
        auto it = figures.begin();
        while (it != figures.end() && it->name != figure) ++it;
        if (it == figures.end()) it = figures.insert(figures.end(), Figure{figure, {}, {}, 0, false});
        if (run.contains("goal")) it->goal = run["goal"].get<double>();
        if (role == "bytes") {
            it->bytes = true;
            it->ours.value = run.value("ours_bytes", NAN);
            it->floor.value = run.value("floor_bytes", NAN);
        } else if (role == "ours") {
            it->ours.value = in_microseconds(run);
        } else if (role == "floor") {
            it->floor.value = in_microseconds(run);
        }
    }
}

std::string amount(double value, bool bytes) {
    char text[32];
    if (std::isnan(value)) return "-";
    if (bytes) std::snprintf(text, sizeof text, "%.0f B", value);
    else if (value >= 1000) std::snprintf(text, sizeof text, "%.2f ms", value / 1000);
    else if (value >= 1) std::snprintf(text, sizeof text, "%.2f us", value);
    else std::snprintf(text, sizeof text, "%.1f ns", value * 1000);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string json_out;
    std::vector<Figure> figures;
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
            collect(json::parse(in), figures);
        } catch (const json::exception& e) {
            std::fprintf(stderr, "%s: %s\n", arg.c_str(), e.what());
            return 2;
        }
    }

    json table = json::array();
    int missed = 0;
    std::printf("| figure | ours | floor | ratio | goal | |\n|---|---|---|---|---|---|\n");
    for (const Figure& f : figures) {
        const double ratio = f.ours.value / f.floor.value;
        const bool has_goal = f.goal > 0;
        const bool met = has_goal && ratio <= f.goal;
        if (has_goal && !met) ++missed;
        char ratio_text[32], goal_text[32];
        std::snprintf(ratio_text, sizeof ratio_text, std::isnan(ratio) ? "-" : "%.2fx", ratio);
        std::snprintf(goal_text, sizeof goal_text, has_goal ? "<= %.1fx" : "-", f.goal);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", f.name.c_str(), amount(f.ours.value, f.bytes).c_str(),
                    amount(f.floor.value, f.bytes).c_str(), ratio_text, goal_text,
                    has_goal ? (met ? "met" : "MISSED") : "growth");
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
    return 0;
}
