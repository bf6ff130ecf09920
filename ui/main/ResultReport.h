#pragma once
// What FinishOperation shows for a result: the status line (colours and text)
// and, for a failure, the box text.
#include <QColor>
#include <QString>

#include "LinkResult.h"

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

// A port that could not be opened or failed in the system: the status line of
// result 161, and a box with texts 460 and 464, the system's message and, on
// Linux, how to get permission for the port. systemError is the system's error
// number when known (the permission hint is left out for other causes such as
// a port held by another program), 0 or less when unknown.
ResultReport ReportForPlatformError(const QString& operationName, const QString& systemMessage,
                                    int systemError = 0);

// The report for what OperationRunner::run returned: the platform-error box
// when a system error ended the steps, the result table otherwise.
ResultReport ReportForOutcome(LinkResult result, const QString& platformError, int systemError,
                              const QString& operationName);

// The permission hint alone (English; the language files have no text for it).
QString PortPermissionHint();
