#include "PlatformError.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {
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
