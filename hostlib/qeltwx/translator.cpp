/*
 * Looks text up in the kTranslationDomain catalogue, returning it unchanged without a translations
 * object or a match.
 */
#include <wx/translation.h>

#include <vaxo/qeltwx.h>

qeltTranslator::~qeltTranslator() = default;

wxString qeltTranslator::translate(const wxString& text) const {
    wxTranslations* translations = wxTranslations::Get();
    if (!translations) return text;
    const wxString* found = translations->GetTranslatedString(text, kTranslationDomain);
    return found ? *found : text;
}
