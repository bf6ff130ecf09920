#pragma once
// What the History window shows, without widgets: one row per record, a
// record's details as caption and value lines, and the points of the
// sensor's ageing chart taken from the calibrations among the records.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "HistoryRecord.h"
#include "SensorAgeing.h"

using HistoryTextLookup = std::function<QString(int)>;

// The newest records the window lists; older ones are reached by searching
// for a detector.
constexpr int kHistoryListLimit = 500;

// A record's time as the window shows it: local, "yyyy-MM-dd hh:mm:ss";
// empty when not known.
QString HistoryLocalTime(const QDateTime& utc);

// An operation's name in the window's language ("ReadDevice" as "Read
// Device"); a name the tool does not know stays as it was recorded.
QString OperationCaption(const QString& operation, const HistoryTextLookup& text);

struct HistoryRow {
    QString time;       // local, "yyyy-MM-dd hh:mm:ss"
    QString serial;
    QString operation;
    QString result;     // the text shown when the operation ended (its code when there was none)
    bool succeeded = false;
};
HistoryRow HistoryRowOf(const HistoryRecord& record, const HistoryTextLookup& text);

// Caption and value; a line with an empty value and a caption is a heading.
struct HistoryLine {
    QString caption;
    QString value;
    bool heading = false;
};
using HistoryLines = std::vector<HistoryLine>;

// The record: time (local), host, login, tool version, operation, result,
// the detector, then each snapshot it holds under "Before" and "After".
HistoryLines RecordDetails(const HistoryRecord& record, const HistoryTextLookup& text);
// A snapshot's fields as the settings view shows them after Read Device,
// under the window's captions, amounts with the sensor type's unit. Empty
// when the snapshot lacks either page.
HistoryLines SnapshotFields(const HistorySnapshot& snapshot, const HistoryTextLookup& text);

// The sensor's ageing from a detector's records (any order): the passed
// calibrations, oldest first, with the MinSpanCount of the newest, and the
// forecast of the date the span count reaches it, from three calibrations on.
struct AgeingSeries {
    std::vector<CalibrationPoint> points;
    std::optional<int> minSpanCount;
    std::optional<QDate> endOfLife;
};
AgeingSeries AgeingOf(const std::vector<HistoryRecord>& records);
