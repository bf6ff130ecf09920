/*
 * Turns the outcome of an operation into what the window shows: status line text, its colours and
 * the text of a message box. ReportForOutcome is the widest entry: a recorded platform failure is
 * described from its own fields, while a plain result code goes through a table of text numbers.
 * Both failure paths end in the same helper, so failures look alike. Box lines are joined with a
 * single CR, and the step that adds detail relies on that to split them again.
 */
#include "ResultReport.h"

#include <QStringList>

#include "MessageTable.h"

namespace {

const QString CR = QStringLiteral("\r");

QString T(int n) { return MessageText(n); }

QString Lines(std::initializer_list<int> texts)
{
    QStringList parts;
    for (int n : texts)
        parts << T(n);
    return parts.join(CR);
}

// status is still a text number, which Failure() looks up; box is finished text with its lines
// already joined.
struct Row {
    int status;
    QString box;
};

Row RowFor(LinkResult r)
{
    // Result 3, for example, gives status text 460 and a box of texts 460, 461 and 454. Plain
    // numbers and LR constants share this switch, so a new constant equal to a number listed here
    // will not compile. A code without a row falls to text 486.
    switch (r) {
    case 1: return {457, Lines({458, 459})};
    case 2: case 3: case 4: case 5: case 6: case 8: case 9:
        return {460, Lines({460, 461, 454})};
    case LR::FirmwareFileUnreadable: return {36, Lines({476, 477})};
    case LR::FirmwareFileSize: return {36, Lines({478, 477})};
    case LR::FirmwareCrc: return {36, Lines({479, 477})};
    case LR::FirmwareFormat: return {36, Lines({480, 477})};
    case LR::FirmwareDowngradeDeclined: return {36, Lines({482, 477})};
    case LR::FirmwareTooOld: return {36, Lines({481, 477})};
    case LR::FirmwareCancelled: return {483, T(483)};
    case LR::FirmwareEndFailed: return {36, Lines({484, 485})};
    case LR::WrongModel: return {36, T(474)};
    case LR::WrongConfigFile: return {36, T(501)};
    case LR::NoWakeUp: return {462, Lines({462, 463})};
    case LR::PortError: return {460, Lines({460, 464})};
    case LR::NoResponse: return {36, T(465)};
    case LR::Nak: return {36, T(466)};
    case LR::Error: return {36, T(467)};
    case LR::CheckError: return {36, T(468)};
    case LR::TurnOffFailed: return {36, T(471)};
    case LR::CalibrationFailed: return {36, T(472)};
    case LR::HibernateFailed: return {36, T(473)};
    case LR::VerifyFailed: return {507, Lines({508, 510})};
    case LR::BackupFailed: return {511, Lines({512, 513})};
    case 252: return {455, Lines({455, 454})};
    case LR::WindowsVersion: return {456, T(456)};
    case 254: return {451, Lines({451, 452})};
    case LR::NoBridge: return {453, Lines({453, 454})};
    default: return {36, T(486)};
    }
}

ResultReport Failure(const QString& operationName, int statusText, const QString& box)
{
    ResultReport rep;
    rep.failure = true;
    rep.background = QColor(255, 0, 0);
    rep.foreground = QColor(255, 255, 255);
    rep.statusText = operationName + QStringLiteral("... ") + T(statusText);
    rep.boxText = box;
    return rep;
}

}  // namespace

QString StartStatusText(const QString& operationName)
{
    return operationName + QStringLiteral("...");
}

ResultReport ReportForResult(LinkResult result, const QString& operationName)
{
    // Success is answered before the table, which has no row for it. failure and boxText keep
    // their defaults here.
    if (result == LR::Success) {
        ResultReport rep;
        rep.background = QColor(0, 255, 0);
        rep.foreground = QColor(0, 0, 0);
        rep.statusText = operationName + QStringLiteral("... ") + T(35);
        return rep;
    }
    const Row row = RowFor(result);
    return Failure(operationName, row.status, row.box);
}

PlatformFailure FailureOf(const PlatformError& error)
{
    // The values are positional and must stay in the order PlatformFailure expects.
    return {error.domain(), error.kind(), error.systemCode(), error.message(), error.where()};
}

ResultReport ReportForPlatformError(const QString& operationName, const PlatformFailure& failure)
{
    // Rebuilt from the stored fields because the line and hint helpers take a PlatformError.
    const PlatformError error(failure.domain, failure.kind, failure.systemCode, failure.message, failure.where);
    QStringList lines;
    int statusText = 36;
    if (failure.domain == ErrorDomain::Port) {
        statusText = 460;
        lines << T(460) << T(464);
        // With neither a message nor a place there is nothing to add to the two fixed lines.
        if (!failure.message.isEmpty() || !failure.where.isEmpty())
            lines << PlatformErrorLine(error);
    } else {
        // Every domain other than Port is reported as a file error, under status text 36.
        lines << QStringLiteral("File: %1").arg(failure.where);
        QString message = failure.message;
        // Code 5 with the message "Access denied" reads "Access denied (Error: 5)"; code 0 adds
        // nothing.
        if (failure.systemCode != 0)
            message += QStringLiteral(" (Error: %1)").arg(failure.systemCode);
        if (!message.isEmpty())
            lines << message;
    }
    const QString hint = PlatformErrorHint(error);
    if (!hint.isEmpty())
        lines << hint;
    return Failure(operationName, statusText, lines.join(CR));
}

ResultReport ReportForOutcome(LinkResult result, const std::optional<PlatformFailure>& failure,
                              const QString& operationName, const QString& detail)
{
    // A recorded failure takes precedence: result and detail are then ignored.
    if (failure)
        return ReportForPlatformError(operationName, *failure);
    ResultReport rep = ReportForResult(result, operationName);
    // The fields a write did not store, after the first line of the box.
    if (result == LR::VerifyFailed && !detail.isEmpty()) {
        QStringList lines = rep.boxText.split(CR);
        // With the detail "A, B" the box goes from texts 508, 510 to 508, "509 A, B", 510, where
        // the numbers stand for their texts. split() yields at least one part, so position 1 is
        // valid even for a box of one line.
        lines.insert(1, T(509) + QLatin1Char(' ') + detail);
        rep.boxText = lines.join(CR);
    }
    return rep;
}
