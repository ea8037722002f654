/*
 * Carries both ends of a line protocol between a child process and the parent that collects its
 * results. In the child, MessageChannel turns a call into a small JSON object and writes it as one
 * token-prefixed line. In the parent, parse_child_messages splits the collected stream, demands
 * the token and lets read_message check the fields. Lines that pass go to messages in stream
 * order, the others to problems. The key letters the channel writes must stay the ones
 * read_message looks for.
 */
#include "validator/child_messages.h"

#include <random>

#include "hostside/formats/write_all.h"

namespace {

// What a problem quotes of a line that is no message.
std::string excerpt(const std::string& line) {
    // Bytes outside printable ASCII become '?', so control characters cannot garble the report. A
    // line of 75 characters is cut to its first 60, followed by "...".
    std::string out;
    for (char c : line.substr(0, 60)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return "\"" + out + (line.size() > 60 ? "...\"" : "\"");
}

// Presence and type are checked before a field is read: a const json may not be indexed with a
// missing key, and converting a wrong type throws. On false the message may be half filled and
// must be dropped.
bool read_message(const nlohmann::json& json, ChildMessage& message) {
    if (!json.is_object() || !json.contains("t") || !json["t"].is_string()) return false;
    const std::string type = json["t"];
    const auto text = [&](const char* key) { return json.contains(key) && json[key].is_string(); };
    const auto number = [&](const char* key) { return json.contains(key) && json[key].is_number(); };
    if (type == "fail") {
        message.type = ChildMessage::Type::fail;
        // The text is optional here because fail_counted sends none, but a text that is no string
        // spoils the message.
        if (json.contains("m") && !text("m")) return false;
        if (text("m")) message.text = json["m"];
    } else if (type == "fig") {
        if (!text("k") || !number("v")) return false;
        message.type = ChildMessage::Type::figure;
        message.name = json["k"];
        message.value = json["v"];
    } else if (type == "skip") {
        if (!text("m")) return false;
        message.type = ChildMessage::Type::skip;
        message.text = json["m"];
    } else if (type == "step") {
        if (!number("n") || !text("l") || !number("k") || !text("d")) return false;
        message.type = ChildMessage::Type::step;
        message.step = json["n"];
        message.text = json["l"];
        message.kind = json["k"];
        message.observation = json["d"];
    } else if (type == "at") {
        if (!number("n") || !text("l")) return false;
        message.type = ChildMessage::Type::at;
        message.step = json["n"];
        message.text = json["l"];
    } else if (type == "done") {
        message.type = ChildMessage::Type::done;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string new_run_token() {
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        const uint32_t word = device();
        // Each word gives eight digits, lowest four bits first: 0x1234ABCD adds "dcba4321". Four
        // words make the 32 digits.
        for (int shift = 0; shift < 32; shift += 4) token += digits[(word >> shift) & 15];
    }
    return token;
}

void MessageChannel::send(const nlohmann::json& message) {
    // An indent of -1 keeps the JSON on one line, and dump escapes line breaks inside strings, so
    // the final "\n" is the sole one. The replace handler turns invalid UTF-8 into U+FFFD where
    // the default would throw.
    const std::string line =
        token_ + " " + message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    write_all(fd_, line.data(), line.size());
}

void MessageChannel::fail(const std::string& text) { send({{"t", "fail"}, {"m", text}}); }
void MessageChannel::fail_counted() { send({{"t", "fail"}}); }
// The value must be finite: dump writes NaN and infinity as null, which read_message rejects as no
// number.
void MessageChannel::figure(const std::string& name, double value) { send({{"t", "fig"}, {"k", name}, {"v", value}}); }
void MessageChannel::skip(const std::string& reason) { send({{"t", "skip"}, {"m", reason}}); }
void MessageChannel::step(int number, const std::string& label, int kind, const std::string& observation) {
    send({{"t", "step"}, {"n", number}, {"l", label}, {"k", kind}, {"d", observation}});
}
void MessageChannel::at(int number, const std::string& label) { send({{"t", "at"}, {"n", number}, {"l", label}}); }
void MessageChannel::done() { send({{"t", "done"}}); }

ParsedMessages parse_child_messages(const std::string& stream, const std::string& token) {
    ParsedMessages parsed;
    const std::string prefix = token + " ";
    size_t start = 0;
    while (start < stream.size()) {
        const size_t end = stream.find('\n', start);
        if (end == std::string::npos) {
            parsed.problems.push_back("a truncated message at the end of the pipe: " + excerpt(stream.substr(start)));
            break;
        }
        const std::string line = stream.substr(start, end - start);
        start = end + 1;
        // An empty token accepts no line at all; otherwise a bare leading space would pass as the
        // prefix.
        if (token.empty() || line.compare(0, prefix.size(), prefix) != 0) {
            parsed.problems.push_back("a message without the run's token: " + excerpt(line));
            continue;
        }
        // With exceptions turned off, bad JSON comes back as a discarded value, so one bad line
        // does not stop the rest from being read.
        const nlohmann::json json = nlohmann::json::parse(line.begin() + static_cast<long>(prefix.size()), line.end(),
                                                          nullptr, false);
        ChildMessage message;
        if (json.is_discarded() || !read_message(json, message)) {
            parsed.problems.push_back("a malformed message: " + excerpt(line.substr(prefix.size())));
            continue;
        }
        parsed.messages.push_back(std::move(message));
    }
    return parsed;
}
