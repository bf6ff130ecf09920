/*
 * Derives the current language's font from a base font, field by field.
 */
#include "LanguageFont.h"

#include "Settings.h"

QFont LanguageFont(const QFont& base)
{
    QFont f = base;
    if (LanguageIndex < 0 || std::size_t(LanguageIndex) >= LanguageList.size())
        return f;
    const RLangList& entry = LanguageList[std::size_t(LanguageIndex)];
    // A name made only of blanks counts as empty and keeps the base family.
    if (!entry.FontName.trimmed().isEmpty())
        f.setFamily(entry.FontName.trimmed());
    if (entry.FontSize > 0)
        f.setPointSize(entry.FontSize);
    return f;
}
