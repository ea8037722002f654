// The panel's language: the plug-in's texts are looked up by the host's
// translator in gettext catalogs loaded into wxTranslations.
#pragma once

#include <string>

// Loads the catalog of `lang` ("de") from `locale_dir`/<lang>/LC_MESSAGES.
// An empty code or "en" keeps the texts as they are. False with `error` set
// when the language has no catalog there.
bool set_panel_language(const std::string& lang, const std::string& locale_dir, std::string& error);
