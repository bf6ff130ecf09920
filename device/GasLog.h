#pragma once
// The gas reading logger's widget-free half: the channels' number formats and
// flags, the chart's point history and axis rules, the CSV header and rows,
// and which link results end a run. The dialog and lumaro-cli gas-log share it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "FileWriter.h"
#include "GlobalUtils.h"

// Channel numbers of ReadSensorValue.
constexpr std::uint8_t kChannelSensor = 0;
constexpr std::uint8_t kChannelTemperature = 1;
constexpr std::uint8_t kChannelBattery = 2;

// A raw sensor value of 0x7FFF means over range ("OL").
constexpr std::int16_t kSensorOverRange = 32767;

// Decimals of a channel record: Status bits 0-1.
inline int ChannelDecimals(std::uint8_t status) { return status & 0x03; }
// 1, 10, 100 or 1000.
int ChannelDivisor(int decimals);
// raw / 10^decimals with exactly that many decimals and a full stop
// ("#0", "#0.0", "#0.00", "#0.000"), computed without rounding errors.
QString FormatScaled(std::int32_t raw, int decimals);
// raw itself in the format of that many decimals: 123 with one decimal is
// "123.0" (the CSV's sensor peak).
QString FormatUnscaled(std::int32_t raw, int decimals);

// Sensor Status bits 2..7 (flags 0..5) and Alarms bits 0..4.
constexpr int kHistoryFlagCount = 6;
constexpr int kAlarmFlagCount = 5;
inline bool HistoryFlag(std::uint8_t status, int i) { return (status >> (i + 2)) & 1; }
inline bool AlarmFlag(std::uint8_t alarms, int i) { return (alarms >> i) & 1; }
constexpr std::uint8_t kAlarmLow = 0x04;
constexpr std::uint8_t kAlarmHigh = 0x08;

// The link results that end a run of the logger: the bridge library's status
// codes, a port failure and the codes of the bridge layer. Any other result
// only marks the link down until the next wake-up.
bool IsFatalLoggerResult(LinkResult r);

// One complete read cycle. A channel not read in this run yet has read false
// and shows empty texts; one read in an earlier cycle keeps its last record.
struct GasReading {
    SensorValue sensor{};
    SensorValue battery{};
    SensorValue temperature{};
    bool batteryRead = false;
    bool temperatureRead = false;
    double seconds = 0.0;  // since the run began
    QDateTime time;        // local time of the cycle
};

// What the reading display shows of a cycle.
struct ReadingView {
    QString sensorValue, sensorPeak;
    QString batteryValue, batteryPeak;
    QString temperatureValue, temperaturePeak;
    std::array<bool, kHistoryFlagCount> history{};
    std::array<bool, kAlarmFlagCount> alarms{};
    float y = 0.0f;  // the scaled sensor value, for the chart
};
ReadingView ComposeReadingView(const GasReading& reading);

// The sensor's scaled value as a 32-bit float (the over-range value included).
float ScaledSensorValue(const SensorValue& sensor);

// The newest chart points, entry 0 the newest, at most kSize of them; set up
// once and never reallocated. Empty entries have Seconds -1.
class PointHistory {
public:
    static constexpr int kSize = 10000;
    struct Point {
        double Seconds = -1.0;
        float Reading = 0.0f;
    };

    PointHistory();
    void Clear();
    void Push(double seconds, float reading);
    // i from 0 (newest) to kSize - 1 (oldest).
    const Point& at(int i) const;
    int count() const { return m_count; }

private:
    std::unique_ptr<std::array<Point, kSize>> m_points;
    int m_head = 0;  // index of entry 0 in m_points
    int m_count = 0;
};

// What the chart's series and bottom axis do for a new point.
struct ChartUpdate {
    enum class Kind { None, Append, Rebuild };
    Kind kind = Kind::None;
    double axisMin = 0.0;
    double axisMax = 100.0;
    std::vector<QPointF> points;  // Append: the one new point; Rebuild: the whole series
};

// The chart's rules: a 100-second bottom axis starting at 0-100 that moves on
// in steps of 10 s once a point lies beyond it, the series then holding only
// the points inside the new window. Values of 10000 or more are never drawn.
class GasChartModel {
public:
    static constexpr double kSpan = 100.0;
    static constexpr double kStep = 10.0;
    static constexpr float kMaxDrawn = 10000.0f;

    void Reset();
    ChartUpdate Add(double seconds, float reading);
    double axisMin() const { return m_min; }
    double axisMax() const { return m_max; }
    const PointHistory& history() const { return m_history; }

private:
    PointHistory m_history;
    double m_min = 0.0;
    double m_max = kSpan;
};

// Proposed file name: the serial number (up to 10 characters, cut at the
// first zero byte; characters a file name cannot hold become "_") + "_DAT_" +
// "YYMMDDHHNNSS" + ".CSV".
QString GasLogFileName(const char (&serialNumber)[10], const QDateTime& when);

// Texts up to a zero byte within size bytes.
QString FixedText(const char* bytes, int size);

// The header lines (without line ends) from the settings page read at the
// start; text gives the MessageTable texts. The serial number and the user ID
// are quoted as CsvField quotes them and read in the detector's code page
// (Windows-1252). The last line holds the column names, each followed by ",".
QStringList GasLogCsvHeader(const SettingsPage& settings, const std::function<QString(int)>& text);
// One data row (without its line end): 15 fields.
QString GasLogCsvRow(const GasReading& reading);

// The CSV file of a run, written line by line. A regular file (or a new
// name) gets its header whole (beside the final name, then moved into place);
// a row is appended only while the file exists, so a file deleted during the
// run gets no rows until one of that name is there again. A FIFO or a device,
// and standard output, is opened once by the header and takes every row.
// Failures throw FileError naming the path; after the first failure the file
// takes no more rows (the older file a failed header left in place is not
// the run's, and a later row would leave a gap).
class GasLogCsvFile {
public:
    explicit GasLogCsvFile(QString path) : m_path(std::move(path)) {}
    static GasLogCsvFile ToStandardOutput();

    const QString& path() const { return m_path; }
    void WriteHeader(const QList<QByteArray>& lines);
    // Returns false (and writes nothing) when the file does not exist or an
    // earlier header or row failed.
    bool AppendLine(const QByteArray& line);
    bool failed() const { return m_failed; }

private:
    QString m_path;
    bool m_standardOutput = false;
    bool m_failed = false;
    std::optional<FileWriter> m_stream;  // while the run writes into a stream
};
