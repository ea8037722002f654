// The panel's language: the plug-in's texts are looked up by the host's
// translator in gettext catalogs loaded into wxTranslations.
#pragma once

#include <string>

// Loads the catalog of `lang` ("de") from `locale_dir`/<lang>/LC_MESSAGES.
// An empty code lets the environment choose (LANG, LC_MESSAGES, ...), with
// English where it names a language without a catalog; "en" forces English.
// False with `error` set when `lang` names a language without a catalog.
bool set_panel_language(const std::string& lang, const std::string& locale_dir, std::string& error);
