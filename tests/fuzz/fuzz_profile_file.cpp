// The settings file and the INI reader under it. Input: the bytes of the file,
// then optionally two zero bytes and one key to write: section, a zero byte,
// key, a zero byte, value (names trimmed, as the program passes them).
//
// Properties: any regular file reads; every entry a section lists is found by
// its own key; a write is refused only for names or values that would break
// the line structure; what is written reads back as written, before and after
// the file is saved and read again, and every other key keeps its text; the
// settings loaded from the file are sound (a sensor type table that is never
// empty, two-letter tags, a range that passes the range rule).
#include <cmath>
#include <map>

#include <QFileInfo>

#include "FuzzSupport.h"
#include "ProfileFile.h"
#include "Settings.h"

namespace {

// The sections the program reads and writes, and the one of the input.
const char* const kSections[] = {"SENSOR", "SET", "Folder", "WINDOW", "SENSORCAL", "LANGUAGE", "Data"};

// Keys of the snapshot: section and key names as UTF-8 with ASCII letters
// folded, as the reader compares them.
using Name = std::pair<QByteArray, QByteArray>;
using Snapshot = std::map<Name, QString>;

Name Id(const QString& section, const QString& key) { return {section.toUtf8().toLower(), key.toUtf8().toLower()}; }

// The text of the first entry of every key (compared without regard to ASCII
// case) in each section, checking on the way that each is found by its key.
Snapshot Entries(const ProfileFile& file, const QStringList& sections)
{
    Snapshot out;
    for (const QString& section : sections) {
        for (const QByteArray& line : file.sectionLines(section)) {
            const QByteArray key = line.left(line.indexOf('='));
            const QString name = file.decode(key);
            const Name id = Id(section, name);
            if (out.count(id))
                continue;
            const std::optional<QByteArray> found = file.rawValue(section, name);
            FUZZ_CHECK(found.has_value(), "the listed key " + Show(key) + " of [" + Show(section) + "] is found");
            FUZZ_CHECK(line.mid(key.size() + 1).contains(*found),
                       "the listed key " + Show(key) + " reads its own line's value, not " + Show(*found));
            out[id] = file.decode(*found);
        }
    }
    return out;
}

bool BreaksStructure(const QString& section, const QString& key, const QString& value)
{
    auto breaks = [](const QString& t) { return t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')); };
    if (section.isEmpty() || section.contains(QLatin1Char(']')) || breaks(section))
        return true;
    if (key.isEmpty() || key.contains(QLatin1Char('=')) || breaks(key))
        return true;
    if (key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#')))
        return true;
    return breaks(value);
}

// Bytes a value takes in the file: its text in the file's encoding.
qsizetype StoredSize(const ProfileFile& file, const QString& value)
{
    if (file.isUtf8())
        return value.toUtf8().size();
    return EncodeWindows1252Lossy(value).size();
}

void CheckLoadedSettings()
{
    LoadSettings();
    FUZZ_CHECK(!SensorTypes.empty(), "the sensor type table is never empty");
    for (const RSensorType& t : SensorTypes) {
        FUZZ_CHECK(t.Tag.size() == 2, "a sensor tag has two letters: " + Show(t.Tag));
        FUZZ_CHECK(double(t.RangeHigh) - 0.1 > double(t.RangeLow), "a sensor range passes the range rule");
    }
    FUZZ_CHECK(LanguageIndex == 0, "with no language installed the language index is 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf(QByteArray("\0\0", 2));
    const QByteArray fileBytes = split < 0 ? input : input.left(split);

    AppFolder = ScratchFolder();
    const QString path = AppFolder + QStringLiteral("LUMARO.INI");
    WriteScratchFile(path, fileBytes);

    ProfileFile file(path);
    QString error;
    FUZZ_CHECK(file.load(&error), "a regular file reads: " + Show(error));

    QStringList sections;
    for (const char* s : kSections)
        sections << QLatin1String(s);
    QString section, key, value;
    const bool write = split >= 0;
    if (write) {
        const QList<QByteArray> parts = input.mid(split + 2).split('\0');
        section = QString::fromUtf8(parts.value(0)).trimmed();
        key = QString::fromUtf8(parts.value(1)).trimmed();
        value = QString::fromUtf8(parts.mid(2).join('\0'));
        if (!section.isEmpty())
            sections << section;
    }
    const Snapshot before = Entries(file, sections);

    if (write) {
        const bool ok = file.setValue(section, key, value);
        FUZZ_CHECK(ok == !BreaksStructure(section, key, value),
                   "a write of " + Show(key) + " in [" + Show(section) + "] is refused only when it breaks a line");
        if (ok) {
            const bool fits = StoredSize(file, value) <= ProfileFile::kMaxValueBytes;
            if (fits)
                FUZZ_CHECK(file.value(section, key) == value,
                           "the value written reads back: " + Show(value) + " gave " + Show(file.value(section, key)));
            FUZZ_CHECK(file.save(&error), "the file saves: " + Show(error));
            ProfileFile again(path);
            FUZZ_CHECK(again.load(&error), "the saved file reads: " + Show(error));
            if (fits)
                FUZZ_CHECK(again.value(section, key) == value, "the value written reads back after saving: " +
                                                                   Show(value) + " gave " + Show(again.value(section, key)));
            const Snapshot after = Entries(again, sections);
            const Name written = Id(section, key);
            for (const auto& [id, text] : before) {
                if (id == written)
                    continue;
                const auto it = after.find(id);
                FUZZ_CHECK(it != after.end(), "the key " + Show(id.second) + " of [" + Show(id.first) + "] stays");
                FUZZ_CHECK(it->second == text, "the key " + Show(id.second) + " keeps its text " + Show(text) + ", not " +
                                                   Show(it->second));
            }
        }
    }

    WriteScratchFile(path, fileBytes);
    CheckLoadedSettings();
    return 0;
}
