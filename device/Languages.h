#pragma once
// Language loader: fills the MessageTable from the chosen language file,
// gives the captions of the language menu, stores the choices of language and
// font, and converts texts to and from the 8-bit code page of the language.
// QtCore only, so that it can be used and tested without a window.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct LanguageLoadResult {
    bool fileFound = false;  // the language file of the entry was found and read
    bool builtIn = false;    // no language is installed: the built-in English texts were loaded
    bool fellBack = false;   // the chosen file could not be read: the built-in English texts were loaded
    QString path;            // the language file that was (or would have been) read
    QString error;           // decoding or reading problem; empty when none
};

// Fills the MessageTable from the language file of LanguageList[languageIndex]
// (the table is emptied first; macros expanded; the file decoded as UTF-8 when
// it is valid UTF-8, otherwise in the code page the file declares). Also sets
// the menu captions (LanguageMenuCaptions) and the current code page.
// - index inside LanguageList, file found: its texts.
// - index inside LanguageList, file missing or unreadable (not a regular
//   file, too large, no access): the built-in English texts, captions "1",
//   "2", ..., fellBack = true and error naming the file and the reason; show
//   LanguageFallbackNotice(result).
// - LanguageList empty (no language installed): the built-in English texts,
//   builtIn = true; show NoLanguageNotice() once.
LanguageLoadResult LoadMessageTable(int languageIndex);

// Caption of the menu item of every LanguageList entry, in LanguageList order:
// the [LANGUAGE] "L" + Number values of the last loaded file (empty when a key
// is absent), or the position + 1 in decimal when no file was loaded.
QStringList LanguageMenuCaptions();

// Writes [SET] "LANGUAGE" of LUMARO.INI. Returns false when the file could not
// be written (the old file stays untouched).
bool SaveLanguageChoice(int index);

// Sets FontName/FontSize of LanguageList[index] and writes its entry back to
// Language/Language.INI as Name,Number,FontName,FontSize under the key the
// entry was read from. Returns false for an index outside LanguageList or when
// the file could not be written.
bool SaveLanguageFont(int index, const QString& fontName, int fontSize);

// The notice shown (in English) when no language is installed; it names the
// folder where the language files were looked for.
QString NoLanguageNotice();
// The notice shown (in English) when the chosen language file could not be
// read; it names the file and the reason.
QString LanguageFallbackNotice(const LanguageLoadResult& result);

// Replaces %A, %B, %C, %D, %Z by the product names; any other "%x" pair and
// a trailing "%" are dropped.
QString ExpandMacros(const QString& value);

// The built-in English text n (1..600) before any language is loaded: the
// texts of the shipped English language file compiled into the program, macros
// expanded. Empty for numbers outside 1..600 or texts not in use.
QString BuiltInEnglishText(int n);

// A text in the code page of the loaded language (the Windows code page its
// file declares, 1252 by default), for the 8-bit files the system writes
// (CSV). Characters the code page cannot hold become "?".
QByteArray EncodeForFiles(const QString& text);
