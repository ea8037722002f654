/*
 * Reads whole files into memory and saves them by way of a temporary file. Text reading builds on
 * the binary reader and then rejects content that is not UTF-8 text; text writing converts to
 * UTF-8 and uses the binary writer. Failures come back as false with a message that starts with
 * the path.
 */
#include "workbench/formats/text_file.h"

#include <cerrno>
#include <cstring>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

namespace {

// Reads errno, so call it directly after the failed operation, before another call can change the
// value.
std::string system_error(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

}  // namespace

bool read_binary_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = errno == ENOENT ? path + ": no such file" : system_error(path, "cannot open");
        return false;
    }
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    // Taken before fclose, after which the stream may no longer be asked. The loop above ends the
    // same way on an error as at the end of the file.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        error = path + ": read error";
        return false;
    }
    return true;
}

bool read_text_file(const std::string& path, wxString& text, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!read_binary_file(path, bytes, error)) return false;
    if (std::memchr(bytes.data(), 0, bytes.size())) {
        error = path + ": not a text file (it holds NUL bytes)";
        return false;
    }
    text = wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // FromUTF8 yields an empty string for invalid input, so an empty result from a file with bytes
    // means bad UTF-8. An empty file is valid text.
    if (text.empty() && !bytes.empty()) {
        error = path + ": not a UTF-8 text file";
        return false;
    }
    return true;
}

bool write_file_atomic(const std::string& path, const void* data, size_t size, std::string& error) {
    wxLogNull quiet;  // the message goes to the caller, not to a log window
    wxTempFile out(wxString::FromUTF8(path));
    if (!out.IsOpened()) {
        error = system_error(path, "cannot create a temporary file beside it");
        return false;
    }
    // With no data the write is skipped, and the commit still produces an empty file.
    if ((size && !out.Write(data, size)) || !out.Commit()) {
        error = system_error(path, "cannot write");
        out.Discard();
        return false;
    }
    return true;
}

bool write_file_atomic(const std::string& path, const wxString& text, std::string& error) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return write_file_atomic(path, utf8.data(), utf8.length(), error);
}

int find_line(const wxString& text, const wxString& needle, int from) {
    // Empty lines must come back as tokens too, or the count would fall behind the file.
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    for (int line = 1; lines.HasMoreTokens(); ++line) {
        wxString row = lines.GetNextToken();
        if (line < from) continue;
        // Matches a prefix after leading blanks are dropped: "index" also finds a line "index2 =
        // 1".
        if (row.Trim(false).StartsWith(needle)) return line;
    }
    return 0;
}
