/*
 * Turns an operating system error into text for the user. The constructor stores the parts of the
 * error separately, and the functions after it join them again: one line with the place, or a
 * reason with a hint. The hint is chosen by domain first and then by kind, since a port and a file
 * need different advice for the same kind.
 */
#include "PlatformError.h"

#include "MessageTable.h"

namespace {

// Text n of the chosen language; the English one while no language is loaded.
QString TextOr(int n, const char* english)
{
    // Text n is looked up at each call, so a hint follows the texts in force on the calling thread
    // at that moment.
    const QString& text = MessageText(n);
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

QString Describe(const QString& message, const QString& where)
{
    // Both values go into one arg call, so a path that itself contains "%2" is kept as it is;
    // chained calls would put the message into it.
    return where.isEmpty() ? message : QStringLiteral("%1: %2").arg(where, message);
}

QString WithCode(const QString& text, int code)
{
    // Code 0 means the system's number is unknown, so no "(Error: 0)" is shown.
    return code != 0 ? text + QStringLiteral(" (Error: %1)").arg(code) : text;
}
}  // namespace

// what() holds the place and the message as UTF-8 but not the code. The message is also kept
// without the place, because PlatformErrorReason leaves the place out.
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
    return WithCode(Describe(error.message(), error.where()), error.systemCode());
}

QString PlatformErrorReason(const PlatformError& error)
{
    QString reason = WithCode(error.message(), error.systemCode());
    const QString hint = PlatformErrorHint(error);
    // An empty hint adds nothing, so the reason does not end in a stray separator.
    if (!hint.isEmpty())
        reason += QStringLiteral(". ") + hint;
    return reason;
}

QString PlatformErrorHint(const PlatformError& error)
{
    return PlatformErrorHint(error.domain(), error.kind(), error.where());
}

QString PlatformErrorHint(ErrorDomain domain, ErrorKind kind, const QString& where)
{
    // Every case in this block returns, so a port error never reaches the file texts below, which
    // speak of folders and disks.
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
        // An empty string tells the callers that there is no advice for this kind.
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
    case ErrorKind::Empty:
        return TextOr(525, "The file holds no settings. Choose a configuration file that a detector's settings were saved in.");
    case ErrorKind::NotRegular:
        return TextOr(566, "Choose a file, not a folder or a device.");
    case ErrorKind::Busy:
        return TextOr(568, "Another program holds the file open. Close it there and try again.");
    // Takes the file kinds without a case of their own, such as Other, so a file error always gets
    // a hint unless the loaded text and the English one are both empty.
    default:
        return TextOr(567, "Choose another folder, and check the free space and your write rights.");
    }
}
