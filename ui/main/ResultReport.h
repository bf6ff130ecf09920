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
