/*
 * Works in a fixed order of folder, settings and message table, because LanguageIndex is read only
 * once LoadSettings has run.
 */
#include "CliTexts.h"

#include "GlobalUtils.h"
#include "Languages.h"
#include "MessageTable.h"
#include "Settings.h"

void LoadCliTexts()
{
    if (AppFolder.isEmpty())
        AppFolder = GetAppFolder();
    LoadSettings();
    const LanguageLoadResult loaded = LoadMessageTable(LanguageIndex);
    if (!loaded.fileFound && !loaded.builtIn) {
        for (int n = 1; n <= kMessageCount; ++n)
            SetMessageText(n, BuiltInEnglishText(n));
    }
}
