/*
 * Loads the texts of a chosen language and keeps the state that goes with them. LoadMessageTable
 * resets and refills three things together: the MessageTable, the menu captions in g_captions and
 * the code page in g_codePage. LanguageMenuCaptions and EncodeForFiles read the last two later, so
 * they answer for the latest load. Message texts travel from ProfileFile as raw bytes through
 * ValueDecoder and ExpandMacros into the table. The built-in English texts take the same path from
 * a compiled-in resource and stand in when no language is listed or the chosen file cannot be
 * read.
 */
#include "Languages.h"

#include <array>

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include "MessageTable.h"
#include "ProfileFile.h"
#include "Settings.h"

// The built-in English texts are the shipped English language file, compiled
// in as a resource.
static void InitLanguageResources() { Q_INIT_RESOURCE(Languages); }

namespace {

constexpr int kDefaultCodePage = 1252;
const QString kLanguageSection = QStringLiteral("LANGUAGE");
const QString kDataSection = QStringLiteral("Data");
const QString kBuiltInPath = QStringLiteral(":/lang/English.INI");

QStringList g_captions;
int g_codePage = kDefaultCodePage;

QByteArray CodecName(int codePage) { return "windows-" + QByteArray::number(codePage); }

// Decodes the values of one language file: all as UTF-8 when the file is valid
// UTF-8, otherwise in the code page the file declares.
class ValueDecoder {
public:
    // The declared code page is opened even for a UTF-8 file, because codePage() also decides how
    // EncodeForFiles writes. For 1252, or a page that cannot be opened, m_decoder stays invalid,
    // which operator() takes as the sign to use DecodeWindows1252.
    explicit ValueDecoder(const ProfileFile& file)
    {
        m_codePage = file.intValue(kLanguageSection, QStringLiteral("CodePage"), kDefaultCodePage);
        m_utf8 = file.isUtf8();
        if (m_codePage != kDefaultCodePage) {
            // Stateless, so that a multi-byte sequence cut off at the end of one value is not
            // carried into the next value.
            m_decoder = QStringDecoder(CodecName(m_codePage).constData(), QStringDecoder::Flag::Stateless);
            if (!m_decoder.isValid()) {
                m_error = QStringLiteral("Code page %1 is not available; Windows-1252 is used instead.")
                              .arg(m_codePage);
                m_codePage = kDefaultCodePage;
            }
        }
    }
    QString operator()(const QByteArray& bytes)
    {
        // A file saved as UTF-8 is read as such, whatever code page it declares.
        if (m_utf8) return QString::fromUtf8(bytes);
        if (!m_decoder.isValid()) return DecodeWindows1252(bytes);
        // Undefined bytes do not stop the load: the text is returned as decoded, and only the
        // first such value sets the message.
        QString text = m_decoder(bytes);
        if (m_decoder.hasError() && m_error.isEmpty())
            m_error = QStringLiteral("Some texts hold bytes that code page %1 does not define.").arg(m_codePage);
        return text;
    }
    int codePage() const { return m_codePage; }
    const QString& error() const { return m_error; }

private:
    int m_codePage = kDefaultCodePage;
    bool m_utf8 = true;
    QStringDecoder m_decoder;
    QString m_error;
};

// A number without a key is skipped, so the target keeps what it held before; callers therefore
// start from an empty table or array.
template <typename Store>
void ReadTexts(const ProfileFile& file, ValueDecoder& decode, Store store)
{
    for (int n = 1; n <= kMessageCount; ++n) {
        std::optional<QByteArray> raw = file.rawValue(kDataSection, QString::number(n));
        if (raw) store(n, ExpandMacros(decode(*raw)));
    }
}

const std::array<QString, kMessageCount + 1>& BuiltInTexts()
{
    // Built once, on the first call, and kept until the program ends. Slot 0 is unused, so text n
    // sits at index n.
    static const std::array<QString, kMessageCount + 1> texts = [] {
        std::array<QString, kMessageCount + 1> t;
        // Registration has to come before the load, which opens a resource path.
        InitLanguageResources();
        ProfileFile file(kBuiltInPath);
        file.load();
        ValueDecoder decode(file);
        ReadTexts(file, decode, [&t](int n, const QString& text) { t[size_t(n)] = text; });
        return t;
    }();
    return texts;
}

QStringList NumberCaptions()
{
    QStringList captions;
    for (size_t i = 0; i < LanguageList.size(); ++i) captions << QString::number(i + 1);
    return captions;
}

}  // namespace

QString ExpandMacros(const QString& value)
{
    QString out;
    out.reserve(value.size());
    // Set by a "%" until the next other character, which is consumed as the macro letter. "%A 5%
    // x" gives "QOR 5x", since the space after the second "%" is dropped with it; in "%%A" the
    // second "%" only sets the flag again, so the result is "QOR".
    bool pending = false;
    for (QChar c : value) {
        if (c == QLatin1Char('%')) {
            pending = true;
        } else if (pending) {
            pending = false;
            switch (c.unicode()) {
            case 'A': out += QStringLiteral("QOR"); break;
            case 'B': out += QStringLiteral("QOR Lumaro"); break;
            case 'C': out += QStringLiteral("QOR410P"); break;
            case 'D': out += QStringLiteral("QOR420P"); break;
            case 'Z': out += QStringLiteral("Halvex"); break;
            default: break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

LanguageLoadResult LoadMessageTable(int languageIndex)
{
    LanguageLoadResult result;
    // Emptied first, so that a number absent from the new file does not keep the text of the
    // previous language.
    ClearMessageTable();
    // Numbered captions are set before any early return, so each path leaves one caption per
    // LanguageList entry; the loop further down relies on that size.
    g_captions = NumberCaptions();
    g_codePage = kDefaultCodePage;

    const auto loadBuiltIn = [] {
        const auto& texts = BuiltInTexts();
        for (int n = 1; n <= kMessageCount; ++n) SetMessageText(n, texts[size_t(n)]);
    };
    if (LanguageList.empty()) {
        loadBuiltIn();
        result.builtIn = true;
        result.path = LanguageFolderPath();
        return result;
    }
    // An index outside the list leaves the table empty and all three result flags false.
    if (languageIndex < 0 || languageIndex >= int(LanguageList.size())) return result;

    // A file that cannot be read leaves no window without captions: the
    // built-in English texts stand in, and the reason is given.
    const QString& name = LanguageList[size_t(languageIndex)].Name;
    result.path = LanguageFilePath(name);
    // The path is made up here so that the error and the notice can still name a file.
    if (result.path.isEmpty()) result.path = LanguageFolderPath() + name + QStringLiteral(".INI");
    ProfileFile file(result.path);
    if (!QFileInfo::exists(result.path)) {
        result.error = QStringLiteral("%1: the file is missing").arg(result.path);
    } else if (file.load(&result.error)) {
        result.fileFound = true;
    }
    if (!result.fileFound) {
        loadBuiltIn();
        result.fellBack = true;
        return result;
    }
    ValueDecoder decode(file);
    for (size_t i = 0; i < LanguageList.size(); ++i) {
        // The key uses the entry's Number, not its position: Number 3 is looked up as "L3" even
        // when it is the first entry.
        std::optional<QByteArray> raw =
            file.rawValue(kLanguageSection, QStringLiteral("L") + QString::number(LanguageList[i].Number));
        g_captions[qsizetype(i)] = raw ? decode(*raw) : QString();
    }
    ReadTexts(file, decode, [](int n, const QString& text) { SetMessageText(n, text); });
    g_codePage = decode.codePage();
    // Taken after all values are decoded, because decoding itself can set the error. A result with
    // fileFound true can therefore still carry a message.
    result.error = decode.error();
    return result;
}

QStringList LanguageMenuCaptions()
{
    // The sizes differ before the first load, or when LanguageList has changed since then.
    if (g_captions.size() != qsizetype(LanguageList.size())) return NumberCaptions();
    return g_captions;
}

bool SaveLanguageChoice(int index)
{
    return WriteProfileInt(SettingsFilePath(), QStringLiteral("SET"), QStringLiteral("LANGUAGE"), index);
}

bool SaveLanguageFont(int index, const QString& fontName, int fontSize)
{
    if (index < 0 || index >= int(LanguageList.size())) return false;
    RLangList& entry = LanguageList[size_t(index)];
    // The entry in memory changes before the write, so it keeps the new font even when false is
    // returned for a failed write.
    entry.FontName = fontName;
    entry.FontSize = fontSize;
    // Without a positive IndexKey the one-based position serves as the key: index 2 is written
    // under "3".
    const int key = entry.IndexKey > 0 ? entry.IndexKey : index + 1;
    const QString value = entry.Name + QLatin1Char(',') + QString::number(entry.Number) + QLatin1Char(',') +
                          entry.FontName + QLatin1Char(',') + QString::number(entry.FontSize);
    return WriteProfileString(LanguageIndexFilePath(), kLanguageSection, QString::number(key), value);
}

QString NoLanguageNotice()
{
    return QStringLiteral(
               "No language is installed, so the built-in English texts are shown.\n"
               "The language index file Language.INI and the language files it lists were looked for in:\n"
               "%1\n"
               "Copy the Language folder of the installation there and start the program again.")
        .arg(QDir::toNativeSeparators(LanguageFolderPath()));
}

QString LanguageFallbackNotice(const LanguageLoadResult& result)
{
    return QStringLiteral("The language file could not be read, so the built-in English texts are shown.\n%1")
        .arg(QDir::toNativeSeparators(result.error));
}

QString BuiltInEnglishText(int n)
{
    if (n < 1 || n > kMessageCount) return {};
    return BuiltInTexts()[size_t(n)];
}

QByteArray EncodeForFiles(const QString& text)
{
    if (g_codePage == kDefaultCodePage) return EncodeWindows1252Lossy(text);
    QStringEncoder encoder(CodecName(g_codePage).constData());
    if (!encoder.isValid()) return EncodeWindows1252(text).value_or(text.toLatin1());
    return encoder(text);
}
