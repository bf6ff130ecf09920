#pragma once
// The device settings view without widgets: what each control shows for a
// page image, and the page image built from what the controls hold.
#include <cstdint>

#include <QString>

#include "GlobalUtils.h"

struct SettingsViewValues {
    std::uint32_t stampLimit = 0;
    int sensorTypeIndex = -1;          // position in SensorTypes, -1 when no type has the code
    QString gasType;                   // UserOptGasTypeLabbel
    double rangeLow = 0, rangeHigh = 0;  // spin limits, valid when sensorTypeIndex >= 0
    QString version;                   // UserOptVersionLabel
    QString serial;                    // UserOptSerialLabel
    QString life;                      // UserOptLifeLabel
    double highAlarm = 0, lowAlarm = 0;  // before the spins clamp them
    int calIntervalDays = 0, bumpIntervalDays = 0, selfTestHours = 0;
    QString userId;
    int displayIndex = 0;              // UserOptDispCombo item
    bool hideBumpLed = false, manualSelfTest = false;
    QString alarmTime, totalAlarmTime, alarmCount, totalAlarmCount;
    QString lastTest;                  // FactoryOptUnitTestTimeLabel
    QString logo;                      // FactoryOptunitLogoEdit
    double spanGas = 0;
    QString maxReading, base, deadZone, zeroCount, spanCount, minSpanCount, tau;
    QString lastCal, lastBump;
};

SettingsViewValues ComposeSettingsView(const PageImage& image, std::uint32_t deviceClock);

// What the controls hold, as CollectSettings reads it.
struct SettingsInput {
    bool hideBumpLed = false;
    bool manualSelfTest = false;
    int displayIndex = 0;
    QString userId;
    double selfTestHours = 20;
    double highAlarm = 15.0, lowAlarm = 10.0;
    double calIntervalDays = 0, bumpIntervalDays = 0;
    double spanGas = 25.0;
    QString logo;
};

PageImage CollectSettings(const SettingsInput& input);

// Elapsed text of a stamp against the device clock: "---" above stampLimit
// (never happened), "???" not above the clock, else " ~ " and the time since
// the stamp in months, days or hours.
QString ElapsedText(std::uint32_t stamp, std::uint32_t deviceClock, std::uint32_t stampLimit);
// Whether ElapsedText shows the stamp as a time since it.
bool StampShowsElapsedTime(std::uint32_t stamp, std::uint32_t deviceClock, std::uint32_t stampLimit);
// The stored user ID as the edit shows it.
QString CleanUserId(const char (&id)[6]);
// Nearest integer, halves to even.
std::int64_t RoundHalfEven(double v);

// The limits of the settings view's edits: the window's spin edits take
// them, and lumaro-cli set checks its values against them.
struct EditLimits {
    double low;
    double high;
    int decimals;
};
constexpr EditLimits kCalIntervalLimits{0, 365, 0};   // days
constexpr EditLimits kBumpIntervalLimits{0, 365, 0};  // days
constexpr EditLimits kSelfTestLimits{8, 168, 0};      // hours
// The alarm levels and the span gas before a sensor type is known.
constexpr EditLimits kAmountLimits{0, 100, 1};
constexpr int kUserIdLength = 6;
// The alarm levels' and the span gas's limits: the range of the sensor type
// at sensorTypeIndex (in SensorTypes), kAmountLimits for -1.
EditLimits AmountLimits(int sensorTypeIndex);
// A character the user ID edit takes: "-", a digit, a letter or a blank.
bool IsUserIdCharacter(QChar c);

// Why Write Device refuses an image before it sends anything.
enum class WriteRefusal {
    None,
    AlarmOrder,    // the high alarm is below the low alarm (texts 502 to 504)
    NoSensorType,  // the sensor type code is 0 (texts 407 and 408)
};
WriteRefusal CheckWriteDevice(const PageImage& image);

// The question Write Device asks before it writes values that no detector
// gave: a line that says so, then each value the write would send (the
// alarm levels, the intervals, the user ID and the display options) under
// its caption, lines separated by a carriage return.
QString UnreadSettingsQuestion(const PageImage& image);
