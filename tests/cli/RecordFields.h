/*
 * Holds the expected field names as plain literals, not derived from the program's own record
 * definitions, so a comparison against them can notice a field that was renamed, moved or dropped
 * there. The lists are inline const variables, so source files that include this header share one
 * object for each.
 */
#pragma once
// The field names of each record the command line prints, in their layout
// order, written down here as a technician reads them.
#include <QStringList>

inline const QStringList kDeviceInfoFields = {
    QStringLiteral("ModelCode"), QStringLiteral("HardwareVersion"), QStringLiteral("FirmwareVersion"),
    QStringLiteral("LifeCounter"), QStringLiteral("SerialNumber"),
};

// SerialNumber, HardwareVersion and FirmwareVersion also stand in kDeviceInfoFields at other
// positions, so a name alone does not tell which record it came from.
inline const QStringList kSettingsPageFields = {
    QStringLiteral("Options"), QStringLiteral("UserId"), QStringLiteral("SelfTestInterval"),
    QStringLiteral("ModelFlags"), QStringLiteral("SerialNumber"), QStringLiteral("HardwareVersion"),
    QStringLiteral("LifeRemaining"), QStringLiteral("AlarmTime"), QStringLiteral("LastTestStamp"),
    QStringLiteral("TotalAlarmTime"), QStringLiteral("AlarmCount"), QStringLiteral("SecondaryCount"),
    QStringLiteral("TotalAlarmCount"), QStringLiteral("FirmwareVersion"), QStringLiteral("LogoText"),
};

inline const QStringList kSensorPageFields = {
    QStringLiteral("HighAlarm"), QStringLiteral("LowAlarm"), QStringLiteral("CalInterval"),
    QStringLiteral("BumpInterval"), QStringLiteral("SpanGas"), QStringLiteral("Base"),
    QStringLiteral("MaxReading"), QStringLiteral("DeadZone"), QStringLiteral("SensorCode"),
    QStringLiteral("ZeroCount"), QStringLiteral("SpanCount"), QStringLiteral("MinSpanCount"),
    QStringLiteral("LastCalStamp"), QStringLiteral("LastBumpStamp"), QStringLiteral("Tau"),
};
