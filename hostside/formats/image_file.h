// Saved element images as files: the raw bytes the plug-in saves, of any
// version when read, checked for size before they are used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads an image file and checks its size; `error` names the file.
bool read_image_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes the image atomically; `error` names the file.
bool write_image_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
