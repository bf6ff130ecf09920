#include "ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "FileWriter.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && (IsBlank(text[b]) || text[b] == '\r')) ++b;
    while (e > b && (IsBlank(text[e - 1]) || text[e - 1] == '\r')) --e;
    return text.mid(b, e - b);
}

enum class LineKind { Other, Comment, Section, Entry };

LineKind Classify(const QByteArray& trimmed)
{
    if (trimmed.isEmpty()) return LineKind::Other;
    if (trimmed[0] == ';' || trimmed[0] == '#') return LineKind::Comment;
    if (trimmed[0] == '[') return LineKind::Section;
    if (trimmed.contains('=')) return LineKind::Entry;
    return LineKind::Other;
}

QByteArray SectionName(const QByteArray& trimmed)
{
    qsizetype close = trimmed.indexOf(']');
    QByteArray name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    return TrimBlanks(name);
}

QByteArray EntryKey(const QByteArray& trimmed) { return TrimBlanks(trimmed.left(trimmed.indexOf('='))); }

bool ValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString ignored = decoder(bytes);
    return !decoder.hasError();
}

QByteArray Unquote(QByteArray value)
{
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.mid(1, value.size() - 2);
    if (value.size() > ProfileFile::kMaxValueBytes) {
        // A UTF-8 text is cut before a character, not inside one.
        const bool utf8 = ValidUtf8(value);
        qsizetype cut = ProfileFile::kMaxValueBytes;
        if (utf8)
            while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
        value.truncate(cut);
    }
    return value;
}

QByteArray EntryValue(const QByteArray& trimmed)
{
    return Unquote(TrimBlanks(trimmed.mid(trimmed.indexOf('=') + 1)));
}

// Section and key names compare without regard to the case of ASCII letters.
QByteArray FoldName(const QByteArray& name)
{
    QByteArray folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// Windows-1252 characters of the bytes 0x80 to 0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
            out.append(QChar(kCp1252High[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

std::optional<QByteArray> EncodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        // The five bytes the code page leaves undefined decode to the C1
        // controls of their number, and encode back to the same bytes.
        const bool undefinedByte = u >= 0x80 && u < 0xA0 && kCp1252High[u - 0x80] == 0;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || undefinedByte) {
            out.append(static_cast<char>(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u) found = i;
        if (found < 0) return std::nullopt;
        out.append(static_cast<char>(0x80 + found));
    }
    return out;
}

QByteArray EncodeWindows1252Lossy(const QString& text)
{
    if (std::optional<QByteArray> whole = EncodeWindows1252(text))
        return *whole;
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const std::optional<QByteArray> one = EncodeWindows1252(QString(c));
        out += one ? *one : QByteArray("?");
    }
    return out;
}

namespace {

bool BreaksLine(const QByteArray& text) { return text.contains('\n') || text.contains('\r'); }

}  // namespace

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) {}

bool ProfileFile::load(QString* error)
{
    m_lines.clear();
    m_newline = "\r\n";
    m_bom = false;
    m_utf8 = true;
    m_endsWithNewline = true;
    m_indexed = false;
    m_index.clear();
    auto fail = [&](const QString& reason) {
        if (error) *error = QStringLiteral("%1: %2").arg(m_path, reason);
        return false;
    };
    // The type first, then the opening: opening a pipe would wait for a
    // writer, and a device such as /dev/zero never ends.
    const QFileInfo info(m_path);
    if (!info.exists()) return true;
    if (!info.isFile()) return fail(QStringLiteral("not a regular file (a folder, a pipe or a device); it is not read"));
    if (info.size() > kMaxFileBytes)
        return fail(QStringLiteral("larger than %1 bytes; it is not read").arg(kMaxFileBytes));
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    // At most one byte more than the limit, in case the file grew meanwhile.
    QByteArray data = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return fail(file.errorString());
    if (data.size() > kMaxFileBytes)
        return fail(QStringLiteral("larger than %1 bytes; it is not read").arg(kMaxFileBytes));
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        data.remove(0, 3);
    }
    m_utf8 = ValidUtf8(data);
    qsizetype firstBreak = data.indexOf('\n');
    if (firstBreak >= 0) m_newline = (firstBreak > 0 && data[firstBreak - 1] == '\r') ? "\r\n" : "\n";
    if (data.isEmpty()) return true;
    m_endsWithNewline = data.endsWith('\n');
    QList<QByteArray> parts = data.split('\n');
    if (m_endsWithNewline) parts.removeLast();
    m_lines.reserve(parts.size());
    for (QByteArray& part : parts) {
        if (part.endsWith('\r')) part.chop(1);
        m_lines.push_back({part});
    }
    return true;
}

bool ProfileFile::save(QString* error)
{
    QByteArray data;
    if (m_bom) data += "\xEF\xBB\xBF";
    for (const Line& line : m_lines) {
        data += line.text;
        data += m_newline;
    }
    try {
        WriteFileAtomically(m_path, data);
    } catch (const FileError& e) {
        if (error) *error = PlatformErrorLine(e);
        return false;
    }
    m_endsWithNewline = true;
    return true;
}

const ProfileFile::SectionIndex* ProfileFile::findSection(const QByteArray& section) const
{
    if (!m_indexed) {
        m_index.clear();
        SectionIndex* current = nullptr;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const QByteArray t = TrimBlanks(m_lines[i].text);
            switch (Classify(t)) {
            case LineKind::Section: {
                const QByteArray name = FoldName(SectionName(t));
                // A later section of a name already seen is not read.
                current = m_index.contains(name) ? nullptr : &m_index[name];
                if (current) current->header = int(i);
                break;
            }
            case LineKind::Entry:
                if (current) {
                    const QByteArray key = FoldName(EntryKey(t));
                    if (!current->keys.contains(key)) current->keys.insert(key, int(i));
                }
                break;
            default:
                break;
            }
        }
        m_indexed = true;
    }
    auto it = m_index.constFind(FoldName(section));
    return it == m_index.constEnd() ? nullptr : &it.value();
}

int ProfileFile::sectionEnd(int headerLine) const
{
    for (size_t i = size_t(headerLine) + 1; i < m_lines.size(); ++i)
        if (Classify(TrimBlanks(m_lines[i].text)) == LineKind::Section) return int(i);
    return int(m_lines.size());
}

int ProfileFile::findKey(const QByteArray& section, const QByteArray& key) const
{
    const SectionIndex* index = findSection(section);
    if (!index) return -1;
    return index->keys.value(FoldName(key), -1);
}

QByteArray ProfileFile::encodeName(const QString& name) const
{
    if (m_utf8) return name.toUtf8();
    // A name the code page cannot hold is in no 8-bit line; as UTF-8 it is
    // found where an earlier write put it so.
    return EncodeWindows1252(name).value_or(name.toUtf8());
}

bool ProfileFile::contains(const QString& section, const QString& key) const
{
    return rawValue(section, key).has_value();
}

std::optional<QByteArray> ProfileFile::rawValue(const QString& section, const QString& key) const
{
    const int line = findKey(encodeName(section), encodeName(key));
    if (line < 0) return std::nullopt;
    return EntryValue(TrimBlanks(m_lines[size_t(line)].text));
}

QString ProfileFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    std::optional<QByteArray> raw = rawValue(section, key);
    if (!raw) return defaultValue;
    return decode(*raw);
}

QString ProfileFile::decode(const QByteArray& bytes) const
{
    if (!m_utf8) return DecodeWindows1252(bytes);
    // QString::fromUtf8 drops a byte-order mark at the start of what it
    // decodes; inside the file such bytes belong to the name or value (the
    // file's own mark was taken off when it was read), so they are kept:
    // a key listed by sectionLines is then found by its decoded name.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

int ProfileFile::intValue(const QString& section, const QString& key, int defaultValue) const
{
    std::optional<QByteArray> raw = rawValue(section, key);
    if (!raw) return defaultValue;
    bool ok = false;
    int v = raw->trimmed().toInt(&ok, 10);
    return ok ? v : defaultValue;
}

std::vector<QByteArray> ProfileFile::sectionLines(const QString& section) const
{
    std::vector<QByteArray> out;
    const SectionIndex* index = findSection(encodeName(section));
    if (!index) return out;
    const int header = index->header;
    int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        QByteArray t = TrimBlanks(m_lines[size_t(i)].text);
        // As the profile functions give a section: the key and the value
        // each without the blanks around them, joined by "=" (quotes kept).
        if (Classify(t) == LineKind::Entry)
            out.push_back(EntryKey(t) + '=' + TrimBlanks(t.mid(t.indexOf('=') + 1)));
    }
    return out;
}

bool ProfileFile::setValue(const QString& section, const QString& key, const QString& value)
{
    if (m_utf8) return setRawValue(section, key, value.toUtf8());
    // A file kept in the 8-bit code page stays in it while the text and the
    // names fit and the file as a whole still reads as 8-bit afterwards.
    std::optional<QByteArray> cp1252 = EncodeWindows1252(value);
    if (cp1252 && EncodeWindows1252(section) && EncodeWindows1252(key)) {
        const std::vector<Line> before = m_lines;
        if (!setRawValue(section, key, *cp1252)) return false;
        QByteArray whole;
        for (const Line& line : m_lines) whole += line.text + '\n';
        if (!ValidUtf8(whole)) return true;
        m_lines = before;
        m_indexed = false;
    }
    // Either it does not fit, or the bytes would read as UTF-8: the whole
    // file becomes UTF-8, with the text of every other value kept.
    std::vector<Line> before = m_lines;
    convertToUtf8();
    if (setRawValue(section, key, value.toUtf8())) return true;
    m_lines = std::move(before);
    m_utf8 = false;
    m_indexed = false;
    return false;
}

void ProfileFile::convertToUtf8()
{
    for (Line& line : m_lines) line.text = DecodeWindows1252(line.text).toUtf8();
    m_utf8 = true;
    m_indexed = false;
}

bool ProfileFile::setRawValue(const QString& section, const QString& key, const QByteArray& value)
{
    QByteArray sec = TrimBlanks(encodeName(section));
    QByteArray k = TrimBlanks(encodeName(key));
    if (sec.isEmpty() || sec.contains(']') || BreaksLine(sec)) return false;
    if (k.isEmpty() || k.contains('=') || BreaksLine(k) || k[0] == '[' || k[0] == ';' || k[0] == '#') return false;
    if (BreaksLine(value)) return false;

    QByteArray stored = value;
    bool needsQuotes = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) needsQuotes = true;
    if (needsQuotes) stored = '"' + value + '"';

    const SectionIndex* index = findSection(sec);
    m_indexed = false;
    if (!index) {
        m_lines.push_back({'[' + sec + ']'});
        m_lines.push_back({k + '=' + stored});
        return true;
    }
    const int header = index->header;
    const int line = index->keys.value(FoldName(k), -1);
    if (line >= 0) {
        QByteArray t = TrimBlanks(m_lines[size_t(line)].text);
        m_lines[size_t(line)].text = EntryKey(t) + '=' + stored;
        return true;
    }
    // New key: after the last non-blank line of the section, so that blank
    // lines before the next section stay where they are.
    int insertAt = header + 1;
    int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (!TrimBlanks(m_lines[size_t(i)].text).isEmpty()) insertAt = i + 1;
    m_lines.insert(m_lines.begin() + insertAt, Line{k + '=' + stored});
    return true;
}

bool ProfileFile::isUtf8() const { return m_utf8; }

QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue)
{
    ProfileFile file(path);
    if (!file.load()) return defaultValue;
    return file.value(section, key, defaultValue);
}

int ReadProfileInt(const QString& path, const QString& section, const QString& key, int defaultValue)
{
    ProfileFile file(path);
    if (!file.load()) return defaultValue;
    return file.intValue(section, key, defaultValue);
}

bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value, QString* error)
{
    ProfileFile file(path);
    if (!file.load(error)) return false;
    if (!file.setValue(section, key, value)) {
        if (error) *error = QStringLiteral("%1: the key or value cannot be stored in an INI line").arg(path);
        return false;
    }
    return file.save(error);
}

bool WriteProfileInt(const QString& path, const QString& section, const QString& key, int value,
                     QString* error)
{
    return WriteProfileString(path, section, key, QString::number(value), error);
}

QString FindPathIgnoringCase(const QString& folder, const QString& name)
{
    QString exact = folder + name;
    if (QFileInfo::exists(exact)) return exact;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder + entry;
    return exact;
}
