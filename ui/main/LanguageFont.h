#pragma once
// The font of the chosen language (family and size of its entry in the
// language list), for the main window and every dialog it opens.
#include <QFont>

// base with the family and the point size of the current language; what the
// entry leaves empty (or a language that is not chosen) keeps base's.
QFont LanguageFont(const QFont& base);
