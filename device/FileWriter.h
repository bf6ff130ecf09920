#pragma once
// The one writer of every file the tool makes (logs, dumps, the gas CSV, the
// settings, the window's picture).
//
// A regular file, or a name that does not exist yet, is written beside its
// final name: every write is checked, the new file is flushed and synced,
// and only then moved into place in one step. On any failure the older file
// of that name stays as it was, the temporary file is removed and FileError
// names the path with the system's reason. A link to a file is followed: the
// file it points to is replaced, the link stays.
//
// An existing FIFO or device (character or block device) is written into as
// a stream and never replaced; so is the process's standard output. What a
// stream has taken cannot be taken back, so a failure there is reported but
// leaves what was written.
#include <QByteArray>
#include <QString>

#include "FilePlatform.h"
#include "PlatformError.h"

class FileWriter {
public:
    // Opens the target; throws FileError when it cannot be written (a folder
    // or socket in the way, no such folder, no write right ...).
    explicit FileWriter(const QString& path);
    // Writes into the process's standard output, named "standard output".
    static FileWriter ToStandardOutput();

    // Without commit(), a temporary file is removed: the older file stays.
    ~FileWriter();
    FileWriter(FileWriter&& other) noexcept;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    FileWriter& operator=(FileWriter&&) = delete;

    // The path as given, as errors name it.
    const QString& path() const { return m_path; }
    bool isStream() const { return m_stream; }

    // Throws FileError; after a failure the writer is done (the temporary
    // file already removed) and takes nothing more.
    void write(const QByteArray& bytes);
    // A file: synced, closed and moved into place. A stream: closed (standard
    // output stays open). Throws FileError; the older file then stays.
    void commit();

private:
    FileWriter() = default;
    void createTemporary();
    [[noreturn]] void fail(const FileError& error);
    void abandon() noexcept;
    void requireOpen() const;

    QString m_path;
    QString m_final;  // the file replaced (a link's target)
    QString m_temp;   // empty for a stream
    FilePlatform::Handle m_handle = FilePlatform::kNoHandle;
    bool m_stream = false;
    bool m_ownsHandle = true;
};

// The whole file at once through FileWriter. Throws FileError.
void WriteFileAtomically(const QString& path, const QByteArray& data);

// Appends bytes at the end of an existing regular file: false, writing
// nothing, when there is no file of that name. A write that fails part way
// is cut back off, so the file never ends in a cut line; then throws
// FileError.
bool AppendToExistingFile(const QString& path, const QByteArray& bytes);
