#include "PlatformError.h"

#include <QFileInfo>
#include <QSaveFile>

#include "MessageTable.h"

namespace {

// Text n of the chosen language; the English one while no language is loaded.
QString TextOr(int n, const char* english)
{
    const QString& text = MessageText(n);
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

QString Describe(const QString& message, const QString& where)
{
    return where.isEmpty() ? message : QStringLiteral("%1: %2").arg(where, message);
}
}  // namespace

PlatformError::PlatformError(ErrorDomain domain, ErrorKind kind, int code, const QString& message, const QString& where)
    : std::runtime_error(Describe(message, where).toStdString()),
      m_domain(domain),
      m_kind(kind),
      m_code(code),
      m_message(message),
      m_where(where)
{
}

QString PlatformErrorLine(const PlatformError& error)
{
    QString line = Describe(error.message(), error.where());
    if (error.systemCode() != 0)
        line += QStringLiteral(" (Error: %1)").arg(error.systemCode());
    return line;
}

QString PlatformErrorHint(const PlatformError& error)
{
    return PlatformErrorHint(error.domain(), error.kind(), error.where());
}

QString PlatformErrorHint(ErrorDomain domain, ErrorKind kind, const QString& where)
{
    if (domain == ErrorDomain::Port) {
        switch (kind) {
        case ErrorKind::PermissionDenied:
#ifdef Q_OS_LINUX
            return QStringLiteral(
                "To use the serial port, your user must be a member of the \"dialout\" group "
                "(for example: sudo usermod -aG dialout $USER); log out and in again afterwards.");
#else
            return QStringLiteral("You have no right to use the serial port %1.").arg(where);
#endif
        case ErrorKind::Busy:
            return QStringLiteral("Another program holds the serial port %1. Close that program and try again.")
                .arg(where);
        case ErrorKind::NotFound:
            return QStringLiteral("The serial port %1 is not there. Check that the cradle is plugged in.").arg(where);
        case ErrorKind::DeviceGone:
            return QStringLiteral("The serial port %1 went away. Check the USB cable and the cradle.").arg(where);
        default:
            return {};
        }
    }
    switch (kind) {
    case ErrorKind::NoSpace:
        return TextOr(562, "The disk is full. Free some space or choose another folder.");
    case ErrorKind::PermissionDenied:
    case ErrorKind::ReadOnly:
        return TextOr(563, "The folder cannot be written. Choose another folder or check your write rights.");
    case ErrorKind::NotFound:
        return TextOr(564, "The folder does not exist. Choose another folder.");
    // A file that is read: the hints of a file written do not apply.
    case ErrorKind::Unreadable:
        return TextOr(565, "Check that the file is there and that you may read it.");
    case ErrorKind::NotRegular:
        return TextOr(566, "Choose a file, not a folder or a device.");
    default:
        return TextOr(567, "Choose another folder, and check the free space and your write rights.");
    }
}

FileError FileError::FromDevice(const QFileDevice& file, const QString& path)
{
    ErrorKind kind = ErrorKind::Other;
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        kind = ErrorKind::PermissionDenied;
        break;
    case QFileDevice::OpenError: {
        // Qt folds "no such folder", "no right" and "read-only" into one
        // open error; the folder tells them apart.
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.exists())
            kind = ErrorKind::NotFound;
        else if (!folder.isWritable())
            kind = ErrorKind::ReadOnly;
        break;
    }
    case QFileDevice::ResourceError:
        kind = ErrorKind::NoSpace;
        break;
    default:
        break;
    }
    return FileError(kind, 0, file.errorString(), path);
}

void WriteFileAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError::FromDevice(file, path);
    if (file.write(data) != data.size()) {
        const FileError error = FileError::FromDevice(file, path);
        file.cancelWriting();
        throw error;
    }
    if (!file.commit())
        throw FileError::FromDevice(file, path);
}
