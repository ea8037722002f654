#include "hostside/host/language.h"

#include <clocale>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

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

// GTK's own texts (the file chooser's Cancel, Save, Name) come from its
// gettext catalogs, which follow the C library's message locale; the toolkit
// leaves that locale alone, so it is set here to the chosen language (the
// numeric and other categories stay as they are). A language whose locale is
// not installed keeps GTK's English texts.
void set_message_locale(const std::string& lang) {
    if (lang.empty()) {
        std::setlocale(LC_MESSAGES, "");
        return;
    }
    if (lang == "C" || lang == "en" || lang.rfind("en_", 0) == 0) {
        std::setlocale(LC_MESSAGES, "C");  // gettext ignores LANGUAGE there too
        return;
    }
    // "de" names no locale: its country is taken from the toolkit's table, or
    // is the language's own code ("de_DE").
    const wxLanguageInfo* info = wxUILocale::FindLanguageInfo(wxString::FromUTF8(lang));
    std::string full = info ? info->CanonicalName.utf8_string() : lang;
    if (full.find('_') == std::string::npos && full.size() == 2)
        full += "_" + wxString::FromUTF8(full).Upper().utf8_string();
    for (const std::string& name : {full + ".UTF-8", full + ".utf8", full, lang})
        if (std::setlocale(LC_MESSAGES, name.c_str())) break;
}

}  // namespace

bool set_panel_language(const std::string& given, const std::string& locale_dir, std::string& error) {
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // takes ownership, replacing an earlier one
    const std::string lang = given == "C" ? given : normalized(given);
    set_message_locale(lang);
    // The texts as they are written, for English of any region too.
    if (lang == "en" || lang.rfind("en_", 0) == 0 || lang == "C") return true;
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(locale_dir));
    if (lang.empty()) {
        // As users expect of a program: the environment (LANGUAGE, LC_ALL,
        // LC_MESSAGES, LANG) chooses; a language without a catalog is English.
        translations->SetLanguage(wxLANGUAGE_DEFAULT);
        translations->AddCatalog(qeltTranslator::kTranslationDomain);
        translations->AddStdCatalog();  // the toolkit's own texts and errors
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
