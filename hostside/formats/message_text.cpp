/*
 * Fills %1 to %9 in a UTF-8 pattern from a list of values; a placeholder without a value stays as
 * written.
 */
#include "hostside/formats/message_text.h"

std::string message_text(const wxString& text, std::initializer_list<std::string> values) {
    const std::string pattern = text.utf8_string();
    std::string out;
    out.reserve(pattern.size());
    // One pass, so that a value holding "%2" is kept as it is.
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // Wraps to a huge number below '1', but the digit test comes before its use.
        const size_t index = static_cast<size_t>(next - '1');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < values.size()) {
            out += values.begin()[index];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
