// The one protocol a check's child process reports through: one line per
// message, "TOKEN JSON\n". The token is chosen by the parent after the fork
// and handed to the child alone, so a line the plug-in writes to every
// descriptor it finds is not taken for a result.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ChildMessage {
    enum class Type { fail, figure, skip, step, at, done };
    Type type = Type::done;
    std::string text;    // fail, skip: the message (may be empty for a counted fail); step, at: the label
    std::string name;    // figure
    double value = 0;    // figure
    int step = 0;        // step, at
    int kind = 0;        // step: a StepKind
    std::string observation;  // step
};

// The child's end: writes whole messages straight to the pipe, so that what
// was said before a crash still arrives.
class MessageChannel {
public:
    MessageChannel(int fd, std::string token) : fd_(fd), token_(std::move(token)) {}

    void fail(const std::string& text);
    void fail_counted();  // one more failure, its text not sent
    void figure(const std::string& name, double value);
    void skip(const std::string& reason);
    void step(int number, const std::string& label, int kind, const std::string& observation);
    void at(int number, const std::string& label);
    void done();

    int fd() const { return fd_; }
    const std::string& token() const { return token_; }

private:
    void send(const nlohmann::json& message);

    int fd_;
    std::string token_;
};

struct ParsedMessages {
    std::vector<ChildMessage> messages;
    std::vector<std::string> problems;  // lines that are no message of this run
};

// Reads everything the child wrote to its message pipe.
ParsedMessages parse_child_messages(const std::string& stream, const std::string& token);

// 32 random hexadecimal digits.
std::string new_run_token();
