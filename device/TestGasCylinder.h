#pragma once
// The test gas cylinder of a calibration or a bump test: its concentration
// (the span gas, in tenths of the sensor's unit), its lot number and its
// expiry date, and whether it may be used on a given day. A cylinder is good
// up to and including its expiry date; one whose expiry date is not known
// counts as not usable, as an expired one does: both are named, and used only
// when the user says so, before anything is sent to the detector.
//
// The lot number and expiry date last used are remembered per sensor type in
// the settings file, beside the type's span gas (LoadCylinderSettings in
// Settings.h).
#include <cstdint>
#include <functional>

#include <QDate>
#include <QString>

struct TestGasCylinder {
    std::int16_t concentration = 0;  // tenths of the sensor's unit
    QString lot;                     // empty when not entered
    QDate expiry;                    // invalid when not known

    bool operator==(const TestGasCylinder&) const = default;
};

enum class CylinderState { Usable, Expired, ExpiryUnknown };
CylinderState CheckCylinder(const TestGasCylinder& cylinder, const QDate& today);

// "YYYY-MM-DD" exactly (blanks around allowed); an invalid date for anything
// else, a day that does not exist (2025-02-30) included.
QDate ParseCylinderExpiry(const QString& text);
// "YYYY-MM-DD"; empty for an unknown date.
QString CylinderExpiryText(const QDate& expiry);

// The longest lot number kept.
constexpr int kMaxLotLength = 32;
// A lot number as it is kept: control characters dropped, blanks around
// removed, at most kMaxLotLength characters.
QString CleanLotNumber(const QString& text);

// What is said of a cylinder that is not usable, in the language's texts,
// lines joined by CR: "The test gas cylinder has expired." and its expiry
// date, or "The expiry date of the test gas cylinder is not known.". Empty
// for a usable cylinder.
QString CylinderProblemText(const TestGasCylinder& cylinder, const QDate& today,
                            const std::function<QString(int)>& text);
// The question after it: "Use this cylinder all the same?"
QString CylinderQuestionText(const std::function<QString(int)>& text);

// The cylinder remembered for a sensor type: the span gas of [SENSORCAL]
// (detectorSpanGas when the type has none; nothing is written), and the lot
// number and expiry date beside it.
TestGasCylinder RememberedCylinder(const QString& typeName, std::int16_t detectorSpanGas);
