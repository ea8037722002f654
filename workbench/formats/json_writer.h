// A small streaming JSON writer for the --json outputs; it places commas
// itself, so callers only say what comes next.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(const std::string& name);
    JsonWriter& value(const std::string& text);
    JsonWriter& value(const char* text) { return value(std::string(text)); }
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JsonWriter& value(T n) { return number(static_cast<int64_t>(n)); }
    JsonWriter& number(int64_t n);
    JsonWriter& value(bool flag);
    JsonWriter& values(const std::vector<int64_t>& numbers);

    // key(name).value(v) in one call
    template <typename T>
    JsonWriter& field(const std::string& name, const T& v) { return key(name).value(v); }

private:
    void separate();

    std::ostream& out_;
    std::vector<bool> first_;  // per open container: nothing written yet
    bool after_key_ = false;
};

std::string json_escape(const std::string& text);
