// The language loader (device/Languages). Input: the bytes of a language file, installed as the
// only language of the language index file.
//
// Properties: the file loads (no fallback to the built-in texts); no text
// keeps a macro sign; a number the file does not hold is an empty text; a
// value of plain ASCII without macros is the text as it stands whatever the
// file declares of its code page, when that code page is Windows-1252 or the
// file is UTF-8; in Windows-1252 every byte a file holds is written back
// unchanged by the CSV encoder; the language menu has one caption.
#include <QDir>

#include "FuzzSupport.h"
#include "Languages.h"
#include "ProfileFile.h"
#include "Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    AppFolder = ScratchFolder();
    QDir().mkpath(AppFolder + QStringLiteral("Language"));
    WriteScratchFile(AppFolder + QStringLiteral("Language/Language.INI"), "[LANGUAGE]\r\n1=Fuzz,1,Tahoma,9\r\n");
    WriteScratchFile(AppFolder + QStringLiteral("Language/Fuzz.INI"), QByteArray());
    LoadSettings();
    FUZZ_CHECK(LanguageList.size() == 1, "the language index lists the one language");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = AppFolder + QStringLiteral("Language/Fuzz.INI");
    WriteScratchFile(path, bytes);

    const LanguageLoadResult result = LoadMessageTable(0);
    FUZZ_CHECK(result.fileFound && !result.fellBack && !result.builtIn, "the language file loads: " + Show(result.error));
    FUZZ_CHECK(LanguageMenuCaptions().size() == 1, "one caption for the one language");

    ProfileFile file(path);
    FUZZ_CHECK(file.load(), "the reader reads the file too");
    const int codePage = file.intValue(QStringLiteral("LANGUAGE"), QStringLiteral("CodePage"), 1252);
    const bool asciiReadsAsIs = file.isUtf8() || codePage == 1252;
    for (int n = 1; n <= kMessageCount; ++n) {
        const QString& text = MessageText(n);
        FUZZ_CHECK(!text.contains(QLatin1Char('%')), "text " + std::to_string(n) + " keeps no macro sign: " + Show(text));
        const std::optional<QByteArray> raw = file.rawValue(QStringLiteral("Data"), QString::number(n));
        if (!raw) {
            FUZZ_CHECK(text.isEmpty(), "text " + std::to_string(n) + " is not in the file and is empty");
            continue;
        }
        const bool plain = std::all_of(raw->begin(), raw->end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '%'; });
        if (plain && asciiReadsAsIs)
            FUZZ_CHECK(text == QString::fromLatin1(*raw), "text " + std::to_string(n) + " of plain ASCII reads as it stands");
    }
    if (codePage == 1252) {
        const QByteArray sample = bytes.left(256);
        FUZZ_CHECK(EncodeForFiles(DecodeWindows1252(sample)) == sample, "every byte reads and writes back in Windows-1252");
    }
    return 0;
}
