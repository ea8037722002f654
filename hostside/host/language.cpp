#include "hostside/host/language.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/translation.h>

#include <vaxo/qeltwx.h>

namespace {

// A language code as the catalogs' folders spell it: the language in lower
// case, a region after '_' in upper case ("DE" and "de_at" are "de", "de_AT").
std::string normalized(const std::string& lang) {
    std::string out = lang;
    bool region = false;
    for (char& c : out) {
        if (c == '_' || c == '.' || c == '@') region = region || c == '_';
        if (c == '.' || c == '@') break;
        if (!region && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (region && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The languages with a catalog in `locale_dir`, and English, which is built in.
std::string catalog_languages(const std::string& locale_dir) {
    std::string out;
    wxDir dir(wxString::FromUTF8(locale_dir));
    wxString name;
    const wxString catalog = wxString("LC_MESSAGES/") + qeltTranslator::kTranslationDomain + ".mo";
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more; more = dir.GetNext(&name))
        if (wxFileName::FileExists(dir.GetNameWithSep() + name + "/" + catalog)) out += name.utf8_string() + ", ";
    return out + "en";
}

}  // namespace

bool set_panel_language(const std::string& given, const std::string& locale_dir, std::string& error) {
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // takes ownership, replacing an earlier one
    const std::string lang = given == "C" ? given : normalized(given);
    // The texts as they are written, for English of any region too.
    if (lang == "en" || lang.rfind("en_", 0) == 0 || lang == "C") return true;
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(locale_dir));
    if (lang.empty()) {
        // As users expect of a program: the environment (LANGUAGE, LC_ALL,
        // LC_MESSAGES, LANG) chooses; a language without a catalog is English.
        translations->SetLanguage(wxLANGUAGE_DEFAULT);
        translations->AddCatalog(qeltTranslator::kTranslationDomain);
        return true;
    }
    translations->SetLanguage(wxString::FromUTF8(lang));
    if (!translations->AddCatalog(qeltTranslator::kTranslationDomain) ||
        !translations->IsLoaded(qeltTranslator::kTranslationDomain)) {
        error = "no catalog for language '" + given + "' in " + locale_dir + " (" + lang + "/LC_MESSAGES/" +
                qeltTranslator::kTranslationDomain + ".mo); there are: " + catalog_languages(locale_dir);
        return false;
    }
    // The toolkit's own texts (the OK and Cancel of its dialogs), where installed.
    translations->AddStdCatalog();
    return true;
}
