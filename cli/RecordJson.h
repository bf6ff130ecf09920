#pragma once
// The detector's three records as JSON objects and as readable text, keyed by
// the records' field names. Texts are strings, numbers are numbers.
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "GlobalUtils.h"

// A text field up to its first zero byte, at most maxLength bytes, decoded
// from the detector's 8-bit code page (Windows-1252).
QString RecordText(const char* bytes, int maxLength);

QJsonObject DeviceInfoJson(const DeviceInfo& info);
QJsonObject SettingsPageJson(const SettingsPage& page);
QJsonObject SensorPageJson(const SensorPage& page);
// {"DeviceInfo": {...}, "SettingsPage": {...}, "SensorPage": {...}}
QJsonObject ReadResultJson(const DeviceInfo& info, const SettingsPage& settings, const SensorPage& sensor);

// One record as text: a heading line with the record's name, then one line
// per field, "  Name: value", in the record's order; texts in double quotes.
QString RecordTextBlock(const QString& recordName, const QJsonObject& fields, const QStringList& order);
QString DeviceInfoText(const DeviceInfo& info);
QString SettingsPageText(const SettingsPage& page);
QString SensorPageText(const SensorPage& page);

// Field names of each record in their layout order.
const QStringList& DeviceInfoFields();
const QStringList& SettingsPageFields();
const QStringList& SensorPageFields();

struct BridgePortEntry {
    int port;
    QString device;
};
// [{"Port": n, "Device": "..."}, ...]
QJsonArray BridgePortsJson(const std::vector<BridgePortEntry>& ports);
// One line per port: the number, a blank, the device name.
QString BridgePortsText(const std::vector<BridgePortEntry>& ports);
