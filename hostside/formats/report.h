// Decoded views of images, packets and controller sets, as text for people
// and as JSON for scripts. The GUI shows the same text.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "hostside/formats/controller_set.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/json_text.h"
#include "hostside/formats/packet_layout.h"

// 16 bytes a line: offset, hex, printable characters.
std::string hex_dump(const std::vector<uint8_t>& bytes);

std::string format_image(const DecodedImage& image, const std::vector<uint8_t>& bytes);
Json image_json(const DecodedImage& image, const std::vector<uint8_t>& bytes);

std::string format_packet(const PacketRun& run);
Json packet_json(const PacketRun& run);

// Each controller with what it offers and the bits it keeps for itself, in
// the user's language; a blank line between two controllers.
std::string format_controllers(const ControllerSet& set);
Json controllers_json(const ControllerSet& set);

// A field's value as shown in the text views.
std::string format_values(const std::string& name, int width, const std::vector<int64_t>& values);
