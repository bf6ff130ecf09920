#pragma once
// The detector's three records as JSON objects, keyed by the records' field
// names with their raw values (texts are strings, numbers are numbers), and as
// readable text under the same names.
#include <utility>
#include <vector>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "DueDates.h"
#include "GlobalUtils.h"
#include "RecordFields.h"

// A number of a record as JSON. JSON numbers are doubles, which hold every
// 32-bit value exactly.
QJsonValue JsonNumber(qint64 v);

// A text field up to its first zero byte, at most maxLength bytes, decoded
// from the detector's 8-bit code page (Windows-1252).
QString RecordText(const char* bytes, int maxLength);
// The same text for a line of the terminal: control characters written out
// (EscapeControlCharacters), so that a detector's text cannot move the
// cursor, clear the screen or start a line of its own.
QString ShownRecordText(const char* bytes, int maxLength);

QJsonObject DeviceInfoJson(const DeviceInfo& info);
QJsonObject SettingsPageJson(const SettingsPage& page);
QJsonObject SensorPageJson(const SensorPage& page);
// {"DeviceInfo": {...}, "SettingsPage": {...}, "SensorPage": {...}}
QJsonObject ReadResultJson(const DeviceInfo& info, const SettingsPage& settings, const SensorPage& sensor);

// One record as text: a heading line with the record's name, then one line
// per field, "  Name: value", in the given order, the values aligned.
using FieldTexts = std::vector<std::pair<QString, QString>>;
QString RecordTextBlock(const QString& recordName, const FieldTexts& fields);
// The fields with their values and units as read prints them.
FieldTexts ShownFields(const RecordFieldTexts& fields);

// The records as a technician reads them, field names as in the JSON form:
// versions as the window writes them, amounts in the sensor's unit, intervals
// in days and hours, life remaining in months and days, the sensor type's
// name, stamps as the time elapsed since them and the date they stand for
// (now less that time). Texts are quoted with control characters escaped.
// The words come from the MessageTable and the units and names from
// SensorTypes, so both are loaded first.
QString DeviceInfoText(const DeviceInfo& info);
QString ReadResultText(const DeviceInfo& info, const SettingsPage& settings, const SensorPage& sensor,
                       const QDateTime& now);

// When calibration and bump test are due, as read shows them after the
// records: a block "Due:" with the window's values ("2027-06-15 (Overdue)",
// in the language's words), and as JSON {"Calibration": {...}, "BumpTest":
// {...}}, each {"Status": "overdue"|"soon"|"fine"|"unknown"|"not-set",
// "Due": "YYYY-MM-DD" or null, "Last": local date and time or null, "Never":
// true when it was never done}.
QString DueDatesText(const DueDates& dates);
QJsonObject DueDatesJson(const DueDates& dates);

struct BridgePortEntry {
    int port;
    QString device;
};
// [{"Port": n, "Device": "..."}, ...]
QJsonArray BridgePortsJson(const std::vector<BridgePortEntry>& ports);
// One line per port: the number, a blank, the device name.
QString BridgePortsText(const std::vector<BridgePortEntry>& ports);
