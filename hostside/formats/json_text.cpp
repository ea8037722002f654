/*
 * Widens each stored byte to its own code point, so that text is already valid UTF-8 before the
 * dump's replacement handler sees it.
 */
#include "hostside/formats/json_text.h"

#include <fmt/format.h>
#include <iterator>

namespace {

std::string latin1_to_utf8(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Bytes from 0x80 up take two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
            // 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::string hex_string(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) fmt::format_to(std::back_inserter(out), "{:02x}", c);
    return out;
}

Json stored_text_json(const std::string& bytes) {
    Json text = Json::object();
    text["latin1"] = latin1_to_utf8(bytes);
    text["hex"] = hex_string(bytes);
    return text;
}

std::string json_document(const Json& document) {
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
