/*
 * Moves saved element images between files and byte vectors: a read is followed by a check of the
 * size against the version stored in the image, while a write goes out as given.
 */
#include "hostside/formats/image_file.h"

#include "hostside/formats/image_layout.h"
#include "hostside/formats/input_file.h"
#include "hostside/formats/message_text.h"
#include "hostside/formats/output_file.h"

bool read_image_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    if (!read_regular_file(path, kImageSize, wxTRANSLATE("a saved image"), bytes, error)) return false;
    const std::string problem = check_image_size(bytes);
    // By now `bytes` holds the file's content, so a refused size leaves it there.
    if (!problem.empty()) {
        error = message_text(_("%1: not a saved image: %2"), {path, problem});
        return false;
    }
    return true;
}

bool write_image_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    return write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             error);
}
