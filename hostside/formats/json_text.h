// JSON for the --json outputs, built with nlohmann-json; keys keep the order
// they are added in, and every document written is valid UTF-8.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// A text as the plug-in stores it, as bytes with no promised encoding: the
// bytes read as Latin-1 (so every byte is one character and nothing fails)
// and the same bytes in hexadecimal, so nothing is lost.
Json stored_text_json(const std::string& bytes);

// Lowercase hexadecimal, two digits a byte, no blanks.
std::string hex_string(const std::string& bytes);

// The document's text, indented, ending with a line break; bytes that are not
// UTF-8 in other strings (a file name) become U+FFFD instead of failing.
std::string json_document(const Json& document);
