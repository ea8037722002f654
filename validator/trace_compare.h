// The comparison of two libraries' traces of one seeded sequence: the first
// step whose observation differs, named with the byte or line that differs.
#pragma once

#include <string>
#include <vector>

#include "validator/check_context.h"

struct TraceStep {
    std::string label;
    StepKind kind;
    std::string observation;
};

// Empty when both traces agree. The first of `other_failures` explains a
// trace that ends early.
std::string first_trace_difference(const std::vector<TraceStep>& mine, const std::vector<TraceStep>& other,
                                   const std::vector<std::string>& other_failures);
