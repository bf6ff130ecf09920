/*
 * Writes new content beside the target and moves it into place only when it is complete. The
 * constructor opens the temporary file, write fills it, and commit syncs, closes and moves it; a
 * writer destroyed before commit deletes it. FIFOs, devices and standard output are written
 * directly instead. Platform errors in write and commit pass through fail, which cleans up first,
 * so a failed writer cannot be used again. AppendToExistingFile stands apart and adds to a file in
 * place.
 */
#include "FileWriter.h"

#include <utility>

#include <QFileInfo>
#include <QRandomGenerator>

using namespace FilePlatform;

namespace {

QString RandomPart()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
    return s;
}

}  // namespace

FileWriter::FileWriter(const QString& path) : m_path(path), m_final(path)
{
    if (path.isEmpty())
        throw FileError(ErrorKind::NotFound, 0, QStringLiteral("no file name"), path);
    const QFileInfo info(path);
    // The move must replace the file a link leads to, not the link. canonicalFilePath is empty for
    // a target that does not exist, so a dangling link uses symLinkTarget.
    if (info.isSymbolicLink())
        m_final = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    try {
        switch (TypeOf(m_final)) {
        case PathType::Stream:
            m_stream = true;
            m_handle = OpenStream(m_final);
            break;
        case PathType::Folder:
            throw FileError(ErrorKind::NotRegular, 0, QStringLiteral("is a folder"), m_path);
        case PathType::Other:
            throw FileError(ErrorKind::NotRegular, 0, QStringLiteral("neither a file nor a FIFO or a device"), m_path);
        case PathType::Missing:
        case PathType::Regular:
            createTemporary();
            break;
        }
    } catch (const FileError& e) {
        // No destructor runs for an object whose constructor throws, so fail has to clean up here.
        fail(e);
    }
}

void FileWriter::createTemporary()
{
    // Beside the final name, so that the move stays on one file system and
    // is one step.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = m_final + QLatin1Char('.') + RandomPart() + QLatin1String(".tmp");
        // Only a taken name leads to another attempt; other errors throw out of CreateNew at once.
        m_handle = CreateNew(candidate, m_final);
        if (m_handle != kNoHandle) {
            m_temp = candidate;
            return;
        }
    }
    throw FileError(ErrorKind::Other, 0, QStringLiteral("no free name for a temporary file"), m_path);
}

FileWriter FileWriter::ToStandardOutput()
{
    FileWriter w;
    w.m_path = QStringLiteral("standard output");
    w.m_stream = true;
    w.m_ownsHandle = false;
    w.m_handle = StandardOutput();
    return w;
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_final(std::move(other.m_final)),
      m_temp(std::move(other.m_temp)),
      m_handle(other.m_handle),
      m_stream(other.m_stream),
      m_ownsHandle(other.m_ownsHandle)
{
    // Otherwise the destructor of the moved-from writer would close the handle and delete the
    // temporary file.
    other.m_handle = kNoHandle;
    other.m_temp.clear();
}

FileWriter::~FileWriter() { abandon(); }

void FileWriter::abandon() noexcept
{
    // Closed before the removal, since Windows refuses to delete a file held open without delete
    // sharing. Standard output stays open.
    if (m_handle != kNoHandle && m_ownsHandle)
        CloseQuietly(m_handle);
    m_handle = kNoHandle;
    if (!m_temp.isEmpty())
        RemoveQuietly(m_temp);
    m_temp.clear();
}

void FileWriter::fail(const FileError& error)
{
    abandon();
    // Named as the caller named it, also where a link led elsewhere.
    throw FileError(error.kind(), error.systemCode(), error.message(), m_path);
}

void FileWriter::requireOpen() const
{
    if (m_handle == kNoHandle)
        throw FileError(ErrorKind::Other, 0, QStringLiteral("the file is closed already"), m_path);
}

void FileWriter::write(const QByteArray& bytes)
{
    requireOpen();
    try {
        WriteAll(m_handle, bytes.constData(), bytes.size(), m_path);
    } catch (const FileError& e) {
        fail(e);
    }
}

void FileWriter::commit()
{
    requireOpen();
    try {
        if (m_stream) {
            // A stream is not synced: a pipe has no medium, and a device
            // has taken each write as it came.
            const Handle h = std::exchange(m_handle, kNoHandle);
            if (m_ownsHandle)
                Close(h, m_path);
            return;
        }
        Sync(m_handle, m_path);
        // The handle is given up before Close runs, because abandon must not close it a second
        // time when Close throws. m_temp stays set until Replace succeeds, so a failed move still
        // deletes the temporary file.
        Close(std::exchange(m_handle, kNoHandle), m_path);
        Replace(m_temp, m_final);
        m_temp.clear();
    } catch (const FileError& e) {
        fail(e);
    }
}

void WriteFileAtomically(const QString& path, const QByteArray& data)
{
    FileWriter file(path);
    file.write(data);
    file.commit();
}

bool AppendToExistingFile(const QString& path, const QByteArray& bytes)
{
    qint64 size = 0;
    const Handle h = OpenForAppend(path, size);
    if (h == kNoHandle)
        return false;
    // A failed write may have added part of bytes, so the file is cut back to the length it had at
    // opening before the error goes on to the caller.
    try {
        WriteAll(h, bytes.constData(), bytes.size(), path);
    } catch (const FileError&) {
        (void)Truncate(h, size);
        CloseQuietly(h);
        throw;
    }
    Close(h, path);
    return true;
}
