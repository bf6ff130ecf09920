#pragma once
// The settings of Write Device set by name, as lumaro-cli set takes them:
// FIELD=VALUE words with the fields and values that read shows
// (HighAlarm=20.0, CalInterval=90, UserId=TECH01), checked against the
// limits of the window's edits and composed by the window's CollectSettings.
#include <vector>

#include <QString>
#include <QStringList>

#include "GlobalUtils.h"

enum class SettingsField { Options, UserId, SelfTestInterval, HighAlarm, LowAlarm, CalInterval, BumpInterval };

struct SettingsAssignment {
    SettingsField field;
    QString name;       // the record's field name, "HighAlarm"
    double number = 0;  // the value of a number field, in the unit read shows
    QString text;       // UserId: the text, upper case
    int displayIndex = 0;  // Options: the display item
    bool hideBumpLed = false, manualSelfTest = false;
};

// The words parsed, or an empty list and the reason: a word without "=", a
// field that Write Device does not write, a field named twice, a value that
// is not of the field's form or outside its limits (alarm levels are checked
// against the sensor type later, in ApplySettingsAssignments). Field names
// compare without regard to case. The Options words are those of the
// MessageTable, which is loaded first.
std::vector<SettingsAssignment> ParseSettingsAssignments(const QStringList& words, QString* error);

// The detector's pages with the assigned fields changed; every other byte
// stays as read. False and the reason, naming the field and its limits, when
// an alarm level lies outside the sensor type's range, or when Write Device
// would refuse the result (the high alarm below the low alarm, no sensor
// type); the pages then stay as they were.
bool ApplySettingsAssignments(const std::vector<SettingsAssignment>& assignments, PageImage& pages, QString* error);
