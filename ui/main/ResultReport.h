#pragma once
// What FinishOperation shows for a result: the status line (colours and text)
// and, for a failure, the box text.
#include <optional>

#include <QColor>
#include <QString>

#include "LinkResult.h"
#include "PlatformError.h"

struct ResultReport {
    bool failure = false;
    QColor background;   // lime on success, red on failure
    QColor foreground;   // black on success, white on failure
    QString statusText;  // operation name, "... " and the status word
    QString boxText;     // empty on success; lines joined by a single CR
};

ResultReport ReportForResult(LinkResult result, const QString& operationName);

// The status text shown when an operation starts: the name followed by "...".
QString StartStatusText(const QString& operationName);

// What failed on the PC's side when an exception ended an operation's steps:
// a port or file error with its kind, the system's code and message and the
// device or path. Another exception is carried as a port error of kind Other
// with its text and no code.
struct PlatformFailure {
    ErrorDomain domain = ErrorDomain::Port;
    ErrorKind kind = ErrorKind::Other;
    int systemCode = 0;
    QString message;
    QString where;
};

PlatformFailure FailureOf(const PlatformError& error);

// The report of an operation that a platform error ended. A port error: the
// status line and texts 460 and 464 of result 161, then the device, the
// system's message and code, and what to try by kind (the "dialout" hint for
// a permission error only). A file error: the general failure word, then the
// file, the system's message and what to try (another folder, free space,
// write rights).
ResultReport ReportForPlatformError(const QString& operationName, const PlatformFailure& failure);

// The report for what OperationRunner::run returned: the platform-error box
// when a platform error ended the steps, the result table otherwise. detail
// names the fields that a write did not store (result 196): a line of the
// box of its own.
ResultReport ReportForOutcome(LinkResult result, const std::optional<PlatformFailure>& failure,
                              const QString& operationName, const QString& detail = {});
