#include "hostside/host/language.h"

#include <wx/translation.h>

#include <vaxo/qeltwx.h>

bool set_panel_language(const std::string& lang, const std::string& locale_dir, std::string& error) {
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // takes ownership, replacing an earlier one
    if (lang == "en" || lang == "C") return true;  // the texts as they are written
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
        error = "no catalog for language '" + lang + "' in " + locale_dir + " (" + lang + "/LC_MESSAGES/" +
                qeltTranslator::kTranslationDomain + ".mo)";
        return false;
    }
    // The toolkit's own texts (the OK and Cancel of its dialogs), where installed.
    translations->AddStdCatalog();
    return true;
}
