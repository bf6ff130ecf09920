#pragma once
// INI files with the semantics of the Windows profile functions: section and
// key names compared without regard to case, values trimmed of surrounding
// blanks with one pair of enclosing quotes removed and read up to 2047 bytes,
// the entries of a section in file order, one key written without disturbing
// the rest of the file. A missing file reads as empty; a write goes to a file
// beside the original and then replaces it, so a settings file is never left
// half written.
//
// Lines starting with ";" or "#" are comments; they and any other line are
// kept as they stand when a key is written. The first of several sections or
// keys of the same name is the one read and written.
//
// One encoding holds for the whole file, decided when it is read: UTF-8 when
// every byte of it is valid UTF-8 (pure ASCII included), otherwise
// Windows-1252. Section and key names are looked up and values written in
// that same encoding, so that what is written reads back as written.
//
// Only regular files of at most kMaxFileBytes are read: a folder, a pipe, a
// device (also behind a link) or a larger file is refused with a reason, and
// its type is checked before it is opened, so a pipe never blocks the reader.
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

class ProfileFile {
public:
    static constexpr int kMaxValueBytes = 2047;
    // Largest settings or language file read (1 MiB); the shipped language
    // files are below 10 KiB.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit ProfileFile(QString path);

    // Reads the file. A missing file gives an empty profile and true; false
    // (with a reason in error, the profile left empty) when the file exists
    // but cannot be read, is not a regular file or is larger than kMaxFileBytes.
    bool load(QString* error = nullptr);
    // Writes the whole profile atomically; creates the file when absent.
    bool save(QString* error = nullptr);

    const QString& path() const { return m_path; }

    bool contains(const QString& section, const QString& key) const;

    // The value as the profile functions give it: trimmed, one pair of
    // enclosing quotes removed, at most 2047 bytes. Empty optional when the
    // key is absent.
    std::optional<QByteArray> rawValue(const QString& section, const QString& key) const;
    // The value decoded in the file's encoding.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // A decimal integer (optional sign, blanks around); defaultValue when the
    // key is absent or its value is not such an integer.
    int intValue(const QString& section, const QString& key, int defaultValue) const;

    // Every "key=value" line of the section, in file order, with the blanks
    // around the key and around the value removed (comments and lines without
    // "=" left out; quotes kept).
    std::vector<QByteArray> sectionLines(const QString& section) const;

    // Bytes of this file (a value, a section line) as text, in the file's encoding.
    QString decode(const QByteArray& bytes) const;

    // Sets one key in memory (section and key created when absent), in the
    // file's encoding. An 8-bit file that cannot hold the text, or that the
    // new bytes would make read as UTF-8, is turned into UTF-8 as a whole, so
    // that every value in it keeps its text. Values that would not read back
    // as written (surrounding blanks, enclosing quotes) are put in quotes.
    // Returns false, changing nothing, for
    // a key or value that would break the line structure (line breaks, a key
    // with "=" or starting with "[", ";" or "#", an empty key).
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool setRawValue(const QString& section, const QString& key, const QByteArray& value);

    // True when the file is read and written as UTF-8: the whole file is valid
    // UTF-8 (with or without a byte-order mark); pure ASCII and a missing file
    // count as UTF-8.
    bool isUtf8() const;

private:
    struct Line {
        QByteArray text;  // without the line break
    };
    // Where each section and key stands, built in one pass over the lines
    // when first needed and dropped when a line changes, so that reading many
    // keys (the 600 texts of a language) does not rescan the file each time.
    struct SectionIndex {
        int header = -1;               // line index of the first header of the name
        QHash<QByteArray, int> keys;   // folded key name -> line of its first entry
    };
    const SectionIndex* findSection(const QByteArray& section) const;
    int sectionEnd(int headerLine) const;                        // index of the next header or size
    int findKey(const QByteArray& section, const QByteArray& key) const;    // line index, -1
    void convertToUtf8();
    // A section or key name as its bytes stand in the file (its encoding).
    QByteArray encodeName(const QString& name) const;

    QString m_path;
    std::vector<Line> m_lines;
    mutable QHash<QByteArray, SectionIndex> m_index;
    mutable bool m_indexed = false;
    QByteArray m_newline = "\r\n";
    bool m_bom = false;
    bool m_utf8 = true;
    bool m_endsWithNewline = true;
};

// One-call helpers that open, read or write, and close the file each time.
QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue = {});
int ReadProfileInt(const QString& path, const QString& section, const QString& key, int defaultValue);
bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value, QString* error = nullptr);
bool WriteProfileInt(const QString& path, const QString& section, const QString& key, int value,
                     QString* error = nullptr);

// The path of name inside folder, matched without regard to case when the
// exact name does not exist (the first match in sorted order). When nothing
// matches, folder + name.
QString FindPathIgnoringCase(const QString& folder, const QString& name);

QString DecodeWindows1252(const QByteArray& bytes);
// Empty optional when the text holds a character Windows-1252 does not have.
std::optional<QByteArray> EncodeWindows1252(const QString& text);
// Windows-1252; a character the code page lacks becomes "?".
QByteArray EncodeWindows1252Lossy(const QString& text);
