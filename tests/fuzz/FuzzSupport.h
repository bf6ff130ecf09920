#pragma once
// What the fuzz targets share: a property check that stops the run (libFuzzer
// then keeps the input), a CSV reader that undoes the quoting of the files
// the tool writes, the shipped language texts, and a scratch folder for the
// targets that go through real files.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "MessageTable.h"
#include "ProfileFile.h"

// A stated property of the code under test; a violation aborts, which
// libFuzzer reports as a crash and saves the input for.
#define FUZZ_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "property violated: %s\n  check: %s\n  at %s:%d\n",               \
                         std::string(what).c_str(), #cond, __FILE__, __LINE__);                    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline std::string Show(const QByteArray& bytes)
{
    std::string out = "\"";
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out + "\"";
}
inline std::string Show(const QString& text) { return Show(text.toUtf8()); }

// Bytes of the input at offset, zero beyond its end: fixed-size records are
// read from inputs of any length.
inline void CopyPadded(void* out, std::size_t size, const std::uint8_t* data, std::size_t dataSize, std::size_t offset)
{
    std::memset(out, 0, size);
    if (offset < dataSize)
        std::memcpy(out, data + offset, std::min(size, dataSize - offset));
}

// The records of a CSV file written with CR LF line ends: a field in double
// quotes may hold commas, quotes (doubled), CR and LF; outside quotes a quote,
// a lone CR or a lone LF is malformed. Empty optional for a malformed file or
// one whose last line lacks its CR LF.
inline std::optional<std::vector<std::vector<QByteArray>>> ParseCsv(const QByteArray& file)
{
    std::vector<std::vector<QByteArray>> records;
    std::vector<QByteArray> record;
    QByteArray field;
    qsizetype i = 0;
    const qsizetype n = file.size();
    while (i < n) {
        if (file[i] == '"' && field.isEmpty()) {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt;
                if (file[i] == '"') {
                    if (i + 1 < n && file[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += file[i++];
            }
            if (i < n && file[i] != ',' && file[i] != '\r')
                return std::nullopt;
            continue;
        }
        const char c = file[i];
        if (c == ',') {
            record.push_back(field);
            field.clear();
            ++i;
        } else if (c == '\r') {
            if (i + 1 >= n || file[i + 1] != '\n')
                return std::nullopt;
            record.push_back(field);
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            i += 2;
        } else if (c == '\n' || c == '"') {
            return std::nullopt;
        } else {
            field += c;
            ++i;
        }
    }
    if (!record.empty() || !field.isEmpty())
        return std::nullopt;
    return records;
}

// The [Data] texts of the shipped English or German language file
// (lang/Language/<name>.INI) as they stand in the file, into the MessageTable;
// each file is read once.
inline void UseShippedTexts(bool german)
{
    using Texts = std::array<QString, kMessageCount + 1>;
    auto load = [](const char* name) {
        Texts texts;
        ProfileFile file(QStringLiteral(LUMARO_SOURCE_DIR "/lang/Language/") + QLatin1String(name) +
                         QStringLiteral(".INI"));
        FUZZ_CHECK(file.load(), std::string("the shipped language file ") + name + " reads");
        for (int n = 1; n <= kMessageCount; ++n)
            texts[std::size_t(n)] = file.value(QStringLiteral("Data"), QString::number(n));
        return texts;
    };
    static const Texts english = load("English"), germanTexts = load("German");
    const Texts& texts = german ? germanTexts : english;
    for (int n = 1; n <= kMessageCount; ++n)
        SetMessageText(n, texts[std::size_t(n)]);
}

// A folder for the files of one fuzz process, removed when it ends: in memory
// where the system has such a folder, so that a sync costs no disk time.
inline const QString& ScratchFolder()
{
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                   : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/lumaro-fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid(), "a scratch folder can be made");
    static const QString path = dir.path() + QLatin1Char('/');
    return path;
}

inline void WriteScratchFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
               "the scratch file can be written");
}
