#pragma once
// The detector's three records field by field, as a technician reads them:
// each field under its record's field name, with its value and its unit in
// the language's words and the sensor type's unit. lumaro-cli's read prints
// them, and the history compares two snapshots with them, so that both show
// a value the same way.
#include <cstdint>
#include <vector>

#include <QDateTime>
#include <QString>

#include "GlobalUtils.h"

struct RecordFieldText {
    QString name;   // the record's field name, "HighAlarm"
    QString value;  // as shown, without the unit: "15.0"; texts quoted and escaped
    QString unit;   // "ppm", "days"; empty when the value carries its own words
    int offset = 0; // where the field lies in its record
    int width = 0;  // its bytes

    // The value followed by its unit.
    QString shown() const;
};
using RecordFieldTexts = std::vector<RecordFieldText>;

// A text for a terminal: in double quotes, with quotes, backslashes and
// control characters escaped so that a stray byte cannot move the cursor.
QString QuotedRecordText(const QString& text);

// Versions as the window writes them, amounts in the sensor's unit,
// intervals in days and hours, life remaining in months and days, the sensor
// type's name, stamps as the time elapsed since them against deviceClock and
// the date they stand for (now less that time). The words come from the
// MessageTable and the units and names from SensorTypes, so both are loaded
// first.
RecordFieldTexts DeviceInfoFieldTexts(const DeviceInfo& info);
RecordFieldTexts SettingsPageFieldTexts(const PageImage& pages, std::uint32_t deviceClock, const QDateTime& now);
RecordFieldTexts SensorPageFieldTexts(const PageImage& pages, std::uint32_t deviceClock, const QDateTime& now);
