// Whole-file text reading with messages that name the file, and atomic saving.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

// Reads a UTF-8 text file. False with `error` set ("FILE: no such file", "FILE:
// not a text file") when it cannot.
bool read_text_file(const std::string& path, wxString& text, std::string& error);

// Reads a file's bytes. False with `error` set when it cannot.
bool read_binary_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes to a temporary file beside `path` and renames it over `path`, so a
// failed or interrupted save leaves the old file whole.
bool write_file_atomic(const std::string& path, const void* data, size_t size, std::string& error);
bool write_file_atomic(const std::string& path, const wxString& text, std::string& error);

// 1-based line of `needle` at the start of a trimmed line of `text`, searching
// from line `from`; 0 when absent.
int find_line(const wxString& text, const wxString& needle, int from = 1);
