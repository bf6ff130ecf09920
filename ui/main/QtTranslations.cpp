/*
 * Matches a language name to a Qt locale and swaps the application's Qt translator for that
 * locale's. The installed translator lives in a function static, since the application does not
 * take ownership of it.
 */
#include "QtTranslations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString LocaleOfLanguage(const QString& languageName)
{
    const QString name = languageName.trimmed();
    if (name.isEmpty())
        return {};
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = static_cast<QLocale::Language>(l);
        const QLocale locale(language);
        if (locale.language() != language)
            continue;  // a language Qt has no locale data for
        if (name.compare(QLocale::languageToString(language), Qt::CaseInsensitive) == 0 ||
            name.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0)
            return QLocale::languageToCode(language);
    }
    return {};
}

QString ApplyQtTranslations(const QString& languageName)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        // Removed before the lookup, so an unknown language or a failed load leaves no translator
        // of the previous language behind.
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString locale = LocaleOfLanguage(languageName);
    if (locale.isEmpty())
        return {};
    auto translator = std::make_unique<QTranslator>();
    // For "de" this finds qtbase_de.qm in Qt's translations folder.
    if (!translator->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return {};
    QCoreApplication::installTranslator(translator.get());
    // Moving the pointer leaves the translator object where it is, so the application's pointer to
    // it stays valid.
    installed = std::move(translator);
    return locale;
}
