#pragma once
// Qt's own texts (the file and font dialogs, Yes and No of the boxes) in the
// language chosen in the Language menu: Qt's translation for that language's
// locale, installed on the application, replacing the one of the language
// chosen before.
#include <QString>

// The locale name ("de", "en") of a language of the index file, found by its
// name in English or in the language itself ("German", "Deutsch"); empty
// when Qt knows no such language.
QString LocaleOfLanguage(const QString& languageName);

// Installs Qt's translation of that language (from Qt's translations folder),
// or none, so that Qt's texts are English. Returns the locale loaded; empty
// when Qt has no translation for it.
QString ApplyQtTranslations(const QString& languageName);
