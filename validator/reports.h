// A validation run as a person, a script and a CI server read it: text lines
// as checks end, a JSON report and JUnit XML.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "validator/validation.h"

// The first lines: the seed, then what is validated.
void print_header(std::ostream& out, const ValidateConfig& config);
// One check: its verdict and figures, each failure with its replay line.
void print_check(std::ostream& out, const ValidateConfig& config, const CheckResult& result);
// "9 passed, 1 failed, 2 skipped"
std::string summary_line(const ValidationReport& report);

nlohmann::ordered_json report_json(const ValidationReport& report);

// JUnit XML, written atomically. False with `error` naming the file.
bool write_junit(const ValidationReport& report, const std::string& path, std::string& error);
