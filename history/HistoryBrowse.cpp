/*
 * Turns history records into text for display, without touching any widget. Captions come from a
 * lookup by text number passed in by the caller, so the language is decided outside. A row is a
 * short form of a record, while the details add the detector and the fields of both snapshots,
 * decoded from their stored pages. The ageing series takes its points from the calibration records
 * and adds a forecast.
 */
#include "HistoryBrowse.h"

#include <algorithm>

#include "CalibrationRecord.h"
#include "DeviceUtils.h"
#include "Settings.h"
#include "SettingsView.h"

namespace {

// Texts of the window's language used here.
constexpr int kTextDays = 2;
constexpr int kTextHours = 3;
constexpr int kTextZero = 20;
constexpr int kTextSpan = 19;
constexpr int kTextTime = 374;
constexpr int kTextOperation = 375;
constexpr int kTextResult = 376;
constexpr int kTextHost = 384;
constexpr int kTextLogin = 385;
constexpr int kTextToolVersion = 386;
constexpr int kTextYes = 387;
constexpr int kTextNo = 388;
constexpr int kTextSimulated = 561;
constexpr int kTextDetector = 571;
constexpr int kTextModel = 572;
constexpr int kTextBefore = 579;
constexpr int kTextAfter = 580;

// A caption of the main window without the blanks it is shown with.
QString Caption(const HistoryTextLookup& text, int n) { return text(n).trimmed(); }

// The amount is printed as passed, with one decimal and no scaling: 35 with the unit "ppm" gives
// "35.0 ppm". An empty unit leaves the bare number, without a trailing blank.
QString WithUnit(double tenths, const QString& unit)
{
    const QString number = QString::number(tenths, 'f', 1);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// Joins only the parts that are known. A negative code means the record does not hold that value,
// so the test is for 0 and up and a real code of 0 is still shown.
QString DetectorText(const HistoryDetector& d, const HistoryTextLookup& text)
{
    QStringList parts;
    if (!d.serialNumber.isEmpty()) parts << d.serialNumber;
    if (d.modelCode >= 0) parts << text(kTextModel) + QLatin1Char(' ') + QString::number(d.modelCode);
    if (d.firmwareVersion >= 0) parts << QStringLiteral("F/W ") + FormatFirmwareVersion(std::uint8_t(d.firmwareVersion));
    if (d.hardwareVersion >= 0) parts << QStringLiteral("H/W ") + FormatHardwareVersion(std::uint8_t(d.hardwareVersion));
    if (d.sensorCode >= 0) {
        // A sensor code without an entry in SensorTypes is shown as its number, so the information
        // is not lost.
        const int type = FindSensorType(std::uint8_t(d.sensorCode));
        parts << (type >= 0 ? SensorTypes[std::size_t(type)].Name : QString::number(d.sensorCode));
    }
    if (d.simulated) parts << text(kTextSimulated);
    return parts.join(QStringLiteral(", "));
}

// The operations as the history names them, and their names in the window.
struct OperationText {
    const char* operation;
    int text;
};
// The strings must equal the recorded operation names exactly, including case. Several operations
// may share one text number, as "FirmwareCheck" and "FirmwareUpgrade" do with 223, which is why
// the details also show the recorded name.
const OperationText kOperationTexts[] = {
    {"ReadDevice", 403},       {"WriteDevice", 406},    {"WriteSpanGas", 406},     {"EventLog", 410},
    {"StatusLog", 417},        {"EepromRead", 257},     {"FirmwareCheck", 223},    {"FirmwareUpgrade", 223},
    {"HibernateRead", 32},     {"Hibernate", 32},       {"TurnOff", 242},          {"Logo", 56},
    {"CalibrationStart", 24},  {"LogReset", 243},       {"ConfigureFromFile", 427}, {"ConfigureReadBack", 427},
    {"SensorCalCheck", 222},   {"SensorCalStep", 222},  {"SpanGasChange", 289},    {"SpanGasReadBack", 289},
    {"GasLogStart", 244},      {"GasLogRun", 244},      {"BumpTest", 545},         {"Calibration", 24},
    {"Restore", 378},
};

}  // namespace

// Falls back to the recorded name in two cases: the operation is not in the table, or the lookup
// has no text for its number. The result is therefore empty only when the operation itself is.
QString OperationCaption(const QString& operation, const HistoryTextLookup& text)
{
    for (const OperationText& o : kOperationTexts) {
        if (operation == QLatin1String(o.operation)) {
            const QString caption = text(o.text);
            return caption.isEmpty() ? operation : caption;
        }
    }
    return operation;
}

QString HistoryLocalTime(const QDateTime& utc)
{
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

HistoryRow HistoryRowOf(const HistoryRecord& record, const HistoryTextLookup& text)
{
    HistoryRow row;
    row.time = HistoryLocalTime(record.time);
    row.serial = record.detector.serialNumber;
    row.operation = OperationCaption(record.operation, text);
    // A record without a result text shows its code, so a result of 7 with no text appears as "7".
    row.result = record.resultText.isEmpty() ? QString::number(record.result) : record.resultText;
    row.succeeded = record.result == 0;
    return row;
}

// Builds the record's own lines first, then appends those of each snapshot that can be decoded.
// The operation and result lines vary: a translated operation carries the recorded name in
// brackets, as in "Read Device (ReadDevice)", and a result other than 0 has its code in front, as
// in "7: " and the text.
HistoryLines RecordDetails(const HistoryRecord& record, const HistoryTextLookup& text)
{
    // The language's name, with the name the history keeps beside it.
    const QString operation = OperationCaption(record.operation, text);
    HistoryLines lines{
        {text(kTextTime), HistoryLocalTime(record.time)},
        {text(kTextHost), record.host},
        {text(kTextLogin), record.login},
        {text(kTextToolVersion), record.toolVersion},
        {text(kTextOperation), operation == record.operation
                                   ? operation
                                   : operation + QStringLiteral(" (") + record.operation + QLatin1Char(')')},
        {text(kTextResult), record.result == 0 ? record.resultText
                                               : QString::number(record.result) + QStringLiteral(": ") + record.resultText},
        {text(kTextDetector), DetectorText(record.detector, text)},
    };
    // The order here is the order shown: the detector as it was before the operation, then after
    // it.
    const std::pair<int, const HistorySnapshot*> parts[] = {{kTextBefore, &record.before}, {kTextAfter, &record.after}};
    for (const auto& [caption, snapshot] : parts) {
        // Fields are composed before the heading is added, so a snapshot that lacks a page leaves
        // no heading with nothing under it.
        const HistoryLines fields = SnapshotFields(*snapshot, text);
        if (fields.empty()) continue;
        lines.push_back({text(caption), QString(), true});
        lines.insert(lines.end(), fields.begin(), fields.end());
    }
    return lines;
}

// Decodes both stored pages and passes them through ComposeSettingsView, so the values are
// formatted there and this method only pairs them with captions and units. The order of the list
// is the order of the lines shown.
HistoryLines SnapshotFields(const HistorySnapshot& snapshot, const HistoryTextLookup& text)
{
    const auto settings = snapshot.settingsPage();
    const auto sensor = snapshot.sensorPage();
    if (!settings || !sensor) return {};
    const auto info = snapshot.deviceInfo();
    // The identity block is optional here, unlike the pages. Without it the view is composed with
    // a life counter of 0, so the values derived from the counter do not describe the detector's
    // real state.
    const SettingsViewValues v = ComposeSettingsView(PageImage{*settings, *sensor}, info ? info->LifeCounter : 0);
    // The index is negative for an unknown sensor type and must not reach the array; the amounts
    // are then shown without a unit.
    const QString unit = v.sensorTypeIndex >= 0 ? SensorTypes[std::size_t(v.sensorTypeIndex)].Units : QString();
    const QString days = QLatin1Char(' ') + text(kTextDays);
    const auto yesNo = [&](bool on) { return text(on ? kTextYes : kTextNo); };
    // The display setting's text is picked by offset from 213, so an index of 1 reads text 214.
    // The texts from 213 on must stay in the same order as the index values.
    return {
        {Caption(text, 288), v.version.trimmed()},
        {Caption(text, 204), v.serial},
        {Caption(text, 205), v.life},
        {Caption(text, 206), v.gasType},
        {Caption(text, 207), WithUnit(v.highAlarm, unit)},
        {Caption(text, 208), WithUnit(v.lowAlarm, unit)},
        {Caption(text, 209), QString::number(v.calIntervalDays) + days},
        {Caption(text, 210), QString::number(v.bumpIntervalDays) + days},
        {Caption(text, 212), QString::number(v.selfTestHours) + QLatin1Char(' ') + text(kTextHours)},
        {Caption(text, 211), v.userId.trimmed()},
        {Caption(text, 31), text(213 + v.displayIndex)},
        {Caption(text, 216), yesNo(v.hideBumpLed)},
        {Caption(text, 290), yesNo(v.manualSelfTest)},
        {Caption(text, 232), WithUnit(v.spanGas, unit)},
        {Caption(text, 15), v.maxReading},
        {Caption(text, 17), v.base},
        {Caption(text, 233), v.deadZone},
        {Caption(text, kTextZero), v.zeroCount},
        {Caption(text, kTextSpan), v.spanCount},
        {Caption(text, 235), v.minSpanCount},
        {Caption(text, 21), v.tau},
        {Caption(text, 237), v.lastCal.trimmed()},
        {Caption(text, 239), v.lastBump.trimmed()},
    };
}

AgeingSeries AgeingOf(const std::vector<HistoryRecord>& records)
{
    const CalibrationSeries calibrations = CalibrationPointsOf(records);
    AgeingSeries series{calibrations.points, calibrations.minSpanCount, std::nullopt};
    // The forecast needs a MinSpanCount to run towards. Without one endOfLife stays empty, though
    // the points are still returned.
    if (series.minSpanCount) series.endOfLife = ForecastEndOfLife(series.points, *series.minSpanCount);
    return series;
}
