/*
 * Turns a job, its controllers and elements, into INI text and back. Saving builds the whole text
 * in memory and hands it to the atomic file writer; loading reads the file as text, parses it and
 * checks format name, version, end marker and element count before it decodes any element. Images
 * travel as hexadecimal text. The caller's job is replaced only when everything was read, so a
 * failed load leaves it as it was.
 */
#include "workbench/formats/job_file.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "workbench/formats/image_layout.h"
#include "workbench/formats/text_file.h"

namespace {

constexpr const char* kFormatName = "vaxo-workbench-job";
constexpr long kFormatVersion = 1;
constexpr size_t kHexGroup = 2;  // bytes between blanks in the image hex

// Puts a blank before every kHexGroup-th byte except the first, so the bytes 01 02 03 become "0102
// 03".
wxString to_hex(const std::vector<uint8_t>& bytes) {
    wxString out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i && i % kHexGroup == 0) out += ' ';
        out += wxString::Format("%02x", bytes[i]);
    }
    return out;
}

// Accepts blanks and tabs anywhere, even inside a pair, and digits of either case. Empty text
// succeeds with no bytes.
bool from_hex(const wxString& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Holds the upper digit of a pair until its partner arrives; -1 means none is waiting. For
    // "1f" it becomes 1, then 1 << 4 | 15 gives 31.
    int high = -1;
    for (wxUniChar c : text) {
        if (c == ' ' || c == '\t') continue;
        const wxChar ch = c;
        int nibble;
        if (ch >= '0' && ch <= '9') nibble = ch - '0';
        else if (ch >= 'a' && ch <= 'f') nibble = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') nibble = ch - 'A' + 10;
        else return false;
        if (high < 0) {
            high = nibble;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | nibble));
            high = -1;
        }
    }
    // A digit still waiting means an odd number of digits, which is refused.
    return high < 0;
}

}  // namespace

wxString job_text(const Job& job) {
    // Empty names and style 0 tie the config to no file on disk, so it serves purely as an INI
    // builder in memory.
    wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
    config.SetExpandEnvVars(false);
    config.SetPath("/job");
    config.Write("format", kFormatName);
    config.Write("version", kFormatVersion);
    config.Write("elements", static_cast<long>(job.elements.size()));
    write_controllers(config, "controllers", job.controllers);
    for (size_t i = 0; i < job.elements.size(); ++i) {
        // Groups count from 1, as parse_job expects: the element at index 0 goes to /elements/1.
        config.SetPath(wxString::Format("/elements/%zu", i + 1));
        config.Write("name", wxString::FromUTF8(job.elements[i].name));
        config.Write("image", to_hex(job.elements[i].image));
    }
    // Written last on purpose: a file cut short lacks this group, and parse_job then refuses it.
    config.SetPath("/end");
    config.Write("complete", "yes");
    wxStringOutputStream out;
    config.Save(out, wxConvUTF8);
    return out.GetString();
}

bool parse_job(const wxString& text, const std::string& path, Job& job, std::string& error) {
    auto config = parse_ini(text, path, error);
    if (!config) {
        error += " (not a workbench job)";
        return false;
    }
    // Checked before the version, so that some other well-formed INI file is reported as not being
    // a job.
    if (config->Read("/job/format", wxString()) != kFormatName) {
        error = path + ": not a workbench job (no [job] format = " + kFormatName + ")";
        return false;
    }
    long version = 0;
    if (!config->Read("/job/version", &version) || version != kFormatVersion) {
        error = path + ": job format version " + config->Read("/job/version", "?").ToStdString() +
                " is not supported (this workbench reads version 1)";
        return false;
    }
    if (config->Read("/end/complete", wxString()) != "yes") {
        error = path + ": the job is incomplete (cut short?): no [end] complete = yes";
        return false;
    }
    long count = -1;
    if (!config->Read("/job/elements", &count) || count < 0) {
        error = path + ": [job] elements is not a count";
        return false;
    }
    // Collects the result apart from `job`, which stays untouched on every error return below.
    Job read;
    if (config->HasGroup("/controllers")) {
        if (!read_controllers(*config, "controllers", text, path, read.controllers, error)) return false;
    } else {
        // A job without a controllers group gets the built-in set.
        read.controllers = builtin_controllers();
    }
    config->SetPath("/elements");
    // Together with the loop below this requires exactly the groups 1 to count. With a count of 2
    // and the groups 1 and 3, the number matches here, but the loop finds element 2 missing.
    if (config->GetNumberOfGroups(false) != static_cast<size_t>(count)) {
        error = path + ": [job] promises " + std::to_string(count) + " elements, the file holds " +
                std::to_string(config->GetNumberOfGroups(false));
        return false;
    }
    for (long i = 1; i <= count; ++i) {
        const wxString group = wxString::Format("/elements/%ld", i);
        if (!config->HasGroup(group)) {
            error = path + ": element " + std::to_string(i) + " is missing ([elements/" + std::to_string(i) + "])";
            return false;
        }
        JobElement element;
        element.name = config->Read(group + "/name", wxString()).utf8_string();
        const wxString hex = config->Read(group + "/image", wxString());
        // The line number serves the error messages only.
        const int line = find_line(text, "[elements/" + std::to_string(i) + "]");
        const std::string where = path + ":" + std::to_string(line) + ": [elements/" + std::to_string(i) + "]";
        if (!from_hex(hex, element.image)) {
            error = where + ": image is not hexadecimal";
            return false;
        }
        const std::string problem = check_image_size(element.image);
        if (!problem.empty()) {
            error = where + ": image is not a saved image: " + problem;
            return false;
        }
        read.elements.push_back(std::move(element));
    }
    job = std::move(read);
    return true;
}

bool load_job(const std::string& path, Job& job, std::string& error) {
    wxString text;
    return read_text_file(path, text, error) && parse_job(text, path, job, error);
}

bool save_job(const std::string& path, const Job& job, std::string& error) {
    return write_file_atomic(path, job_text(job), error);
}
