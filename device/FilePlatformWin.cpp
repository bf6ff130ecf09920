// Windows side of the file writer's platform layer: file handles,
// FlushFileBuffers, MoveFileEx.
#if defined(_WIN32)

#include "FilePlatform.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace FilePlatform {

namespace {

ErrorKind KindOf(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ErrorKind::NoSpace;
    case ERROR_ACCESS_DENIED:
        return ErrorKind::PermissionDenied;
    case ERROR_WRITE_PROTECT:
        return ErrorKind::ReadOnly;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ErrorKind::NotFound;
    // A file that another program holds open (a spreadsheet showing the CSV).
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return ErrorKind::Busy;
    default:
        return ErrorKind::Other;
    }
}

QString MessageOf(DWORD error)
{
    // FormatMessageW allocates the text and stores its address here, which is why the pointer's
    // own address is passed; LocalFree releases it. Inserts such as %1 stay as they are because no
    // arguments are supplied. Trimming removes the line end that system messages carry.
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = n > 0 ? QString::fromWCharArray(buffer, int(n)).trimmed() : QStringLiteral("error %1").arg(error);
    if (buffer)
        LocalFree(buffer);
    return text;
}

// Takes the code as an argument so that a caller can save it before CloseHandle or another call
// replaces the thread's last error.
[[noreturn]] void Throw(DWORD error, const QString& path)
{
    throw FileError(KindOf(error), int(error), MessageOf(error), path);
}

[[noreturn]] void ThrowLast(const QString& path) { Throw(GetLastError(), path); }

// The result is a temporary: c_str() on it is valid only until the end of the calling expression.
std::wstring Native(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

// Handle is an integer as wide as a pointer, so both casts keep the value; INVALID_HANDLE_VALUE
// becomes -1, the same as kNoHandle.
HANDLE Of(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle From(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

// The names that stand for a device in every folder (CON, NUL, COM1 ...,
// also with a suffix such as NUL.csv), and paths of the device namespace
// (\\.\COM12, \\.\pipe\name).
bool NamesADevice(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(QLatin1String("\\\\.\\")))
        return true;
    QString base = QFileInfo(path).fileName();
    // Up to the first dot, so NUL.tar.gz is tested as NUL; a name without a dot stays whole.
    base = base.left(base.indexOf(QLatin1Char('.')) < 0 ? base.size() : base.indexOf(QLatin1Char('.')));
    base = base.trimmed().toUpper();
    for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == QLatin1String(name))
            return true;
    // Takes COM1 to COM9 and LPT1 to LPT9. COM12 has five characters and counts as a device only
    // in the form \\.\COM12.
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
        base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9'))
        return true;
    return false;
}

}  // namespace

PathType TypeOf(const QString& path)
{
    // Decided by name before any attributes are read, so that a FileWriter writes into NUL.csv
    // instead of moving a file onto it.
    if (NamesADevice(path))
        return PathType::Stream;
    const DWORD attributes = GetFileAttributesW(Native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathType::Missing;  // creating the file then gives the system's reason
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathType::Folder;
    return PathType::Regular;
}

Handle CreateNew(const QString& path, const QString& rightsOf)
{
    // The folder's inherited rights apply; MoveFileEx keeps them when the
    // file is moved into place.
    (void)rightsOf;
    // CREATE_NEW tests for the name and creates the file in one step, so an existing file is never
    // opened or cut. Share mode 0 keeps others from opening it until the handle is closed.
    const HANDLE h =
        CreateFileW(Native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return kNoHandle;
        Throw(error, path);
    }
    return From(h);
}

Handle OpenStream(const QString& path)
{
    const HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ThrowLast(path);
    // Checked on the open handle, not by name: disk files are turned away, consoles, serial ports
    // and pipes pass.
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
        CloseHandle(h);
        throw FileError(ErrorKind::NotRegular, 0, QStringLiteral("not a device or a pipe"), path);
    }
    return From(h);
}

Handle OpenForAppend(const QString& path, qint64& size)
{
    const HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing file is reported by kNoHandle; a missing folder gives
        // ERROR_PATH_NOT_FOUND and throws.
        if (error == ERROR_FILE_NOT_FOUND)
            return kNoHandle;
        Throw(error, path);
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        throw FileError(ErrorKind::NotRegular, 0, QStringLiteral("not a regular file"), path);
    }
    LARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // Moving by 0 from the end gives the length and leaves the pointer there, where the next write
    // starts.
    if (!SetFilePointerEx(h, zero, &end, FILE_END)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        Throw(error, path);
    }
    size = end.QuadPart;
    return From(h);
}

Handle StandardOutput() { return From(GetStdHandle(STD_OUTPUT_HANDLE)); }

void WriteAll(Handle handle, const char* data, qint64 size, const QString& path)
{
    while (size > 0) {
        // WriteFile counts in a 32-bit DWORD, so larger data goes in pieces of at most 2^30 bytes.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(Of(handle), data, chunk, &written, nullptr))
            ThrowLast(path);
        // Success with nothing written would otherwise repeat the loop for ever.
        if (written == 0)
            Throw(ERROR_WRITE_FAULT, path);
        data += written;
        size -= written;
    }
}

void Sync(Handle handle, const QString& path)
{
    if (!FlushFileBuffers(Of(handle)))
        ThrowLast(path);
}

bool Truncate(Handle handle, qint64 size)
{
    LARGE_INTEGER to{};
    to.QuadPart = size;
    // SetEndOfFile cuts at the current position, so the pointer must be moved first; if that
    // fails, nothing is cut.
    return SetFilePointerEx(Of(handle), to, nullptr, FILE_BEGIN) && SetEndOfFile(Of(handle));
}

void Close(Handle handle, const QString& path)
{
    if (!CloseHandle(Of(handle)))
        ThrowLast(path);
}

void CloseQuietly(Handle handle) { CloseHandle(Of(handle)); }

void Replace(const QString& from, const QString& to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy.
    if (!MoveFileExW(Native(from).c_str(), Native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ThrowLast(to);
}

void RemoveQuietly(const QString& path) { DeleteFileW(Native(path).c_str()); }

}  // namespace FilePlatform

#endif
