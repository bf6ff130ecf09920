#pragma once
// Errors of the operating system met on the PC's side of an operation. Two
// domains: a serial port (cannot open, held by another program, no
// permission, device gone) and a file (cannot create, disk full, read-only
// folder). Each carries the system's code and message and the device or path
// involved, so that a report can pick its texts and hint by domain and kind.
#include <stdexcept>

#include <QString>

enum class ErrorDomain { Port, File };

// What went wrong, as far as the report needs to know.
enum class ErrorKind {
    Other,
    NotFound,          // no such port or file or folder
    PermissionDenied,  // no right to open the port or write the file
    Busy,              // the port or file is held by another program
    DeviceGone,        // the port went away while in use
    NoSpace,           // the disk is full
    ReadOnly,          // the folder or medium cannot be written
    TooLarge,          // the file is larger than the tool accepts
    NotRegular,        // not a regular file (a FIFO, a device)
    Unreadable,        // a file to read that cannot be opened or read
    Empty,             // a file to read that holds nothing
};

class PlatformError : public std::runtime_error {
public:
    // code: the system's error number (errno, or GetLastError() on Windows), 0
    // when unknown; message: the system's text; where: the device or path.
    PlatformError(ErrorDomain domain, ErrorKind kind, int code, const QString& message, const QString& where);

    ErrorDomain domain() const { return m_domain; }
    ErrorKind kind() const { return m_kind; }
    int systemCode() const { return m_code; }
    QString message() const { return m_message; }
    QString where() const { return m_where; }

private:
    ErrorDomain m_domain;
    ErrorKind m_kind;
    int m_code;
    QString m_message;
    QString m_where;
};

class FileError : public PlatformError {
public:
    FileError(ErrorKind kind, int code, const QString& message, const QString& path)
        : PlatformError(ErrorDomain::File, kind, code, message, path)
    {
    }
};

// A serial port that cannot be opened or fails while in use. where() is the
// device name; the kind is mapped from the system's error by the port layer
// (Qt's serial port error enum is mapped to a kind, never read as a number).
class PortError : public PlatformError {
public:
    PortError(ErrorKind kind, int code, const QString& message, const QString& device)
        : PlatformError(ErrorDomain::Port, kind, code, message, device)
    {
    }
};

// One line for the error: the device or path, the system's message and its
// code, e.g. "/dev/ttyUSB0: Permission denied (Error: 13)".
QString PlatformErrorLine(const PlatformError& error);

// The system's message and code and what to try, without the device or path:
// "No space left on device (Error: 28). The disk is full. ..."
QString PlatformErrorReason(const PlatformError& error);

// What the user can try; empty when there is nothing to add. A file's hints
// are texts of the chosen language (English while none is loaded), a port's
// are English. The serial-port permission hint belongs to a port's permission
// error only, and only where such a group exists (Linux).
QString PlatformErrorHint(const PlatformError& error);
QString PlatformErrorHint(ErrorDomain domain, ErrorKind kind, const QString& where);
