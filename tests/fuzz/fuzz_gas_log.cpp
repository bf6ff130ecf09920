// The gas reading logger's rows, header, chart and file name. Input: the
// settings page (128 bytes, in-memory form), a flag byte (bit 0 German
// texts), then read cycles of 20 bytes each: the sensor, battery and
// temperature records (6 bytes each, as received), a byte saying which of
// battery and temperature were read (bits 0 and 1), and the tenths of a
// second since the cycle before.
//
// Properties: every row has 15 fields, each saying what its record holds
// (values scaled by the decimals of their record, written here digit by
// digit); the reading view shows the same texts; the chart's axis is 100 s
// wide, moves in steps of 10 s and always holds the newest drawn point, and a
// rebuilt series holds exactly the stored points inside the new window, in
// ascending order; the header has its lines and the column names line ends
// with a comma; the proposed file name holds no character a file name cannot.
#include <cmath>
#include <deque>

#include <QRegularExpression>
#include <QTimeZone>

#include "FuzzSupport.h"
#include "GasLog.h"
#include "LogCsv.h"

namespace {

// raw / 10^decimals with exactly that many decimals, from the digits.
QString Scaled(std::int64_t raw, int decimals)
{
    QString digits = QString::number(raw < 0 ? -raw : raw).rightJustified(decimals + 1, QLatin1Char('0'));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    return raw < 0 ? QLatin1Char('-') + digits : digits;
}

QString Unscaled(std::int64_t raw, int decimals)
{
    return QString::number(raw) + (decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : QString());
}

void CheckRow(const GasReading& r)
{
    const QStringList f = GasLogCsvRow(r).split(QLatin1Char(','));
    FUZZ_CHECK(f.size() == 15, "a row has 15 fields");
    static const QRegularExpression time(QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}$"));
    FUZZ_CHECK(time.match(f[0]).hasMatch(), "the row's time: " + Show(f[0]));
    const int d = r.sensor.Status & 3;
    const QString value = r.sensor.Value == 32767 ? QStringLiteral("OL") : Scaled(r.sensor.Value, d);
    FUZZ_CHECK(f[1] == value, "the sensor value " + Show(f[1]) + ", not " + Show(value));
    FUZZ_CHECK(f[2] == Unscaled(r.sensor.Peak, d), "the sensor peak, unscaled in the sensor's format");
    for (int i = 0; i < 6; ++i)
        FUZZ_CHECK(f[3 + i] == ((r.sensor.Status >> (i + 2)) & 1 ? QStringLiteral("YES") : QString()), "a status flag");
    FUZZ_CHECK(f[9] == ((r.sensor.Alarms & 4) ? QStringLiteral("LOW") : QString()), "the low alarm");
    FUZZ_CHECK(f[10] == ((r.sensor.Alarms & 8) ? QStringLiteral("HIGH") : QString()), "the high alarm");
    FUZZ_CHECK(f[11] == (r.batteryRead ? Scaled(r.battery.Value, r.battery.Status & 3) : QString()), "the battery value");
    FUZZ_CHECK(f[12] == (r.batteryRead ? QString::number(r.battery.Peak) : QString()), "the battery peak");
    FUZZ_CHECK(f[13] == (r.temperatureRead ? Scaled(r.temperature.Value, r.temperature.Status & 3) : QString()),
               "the temperature value");
    FUZZ_CHECK(f[14] == (r.temperatureRead ? QString::number(r.temperature.Peak) : QString()), "the temperature peak");

    const ReadingView v = ComposeReadingView(r);
    FUZZ_CHECK(v.sensorValue == value && v.batteryValue == f[11] && v.temperatureValue == f[13],
               "the reading display shows the row's values");
    const double y = double(r.sensor.Value) / std::pow(10.0, d);
    FUZZ_CHECK(std::abs(double(v.y) - y) <= 1e-6 * std::max(1.0, std::abs(y)), "the chart value is the scaled value");
}

struct Point {
    double seconds;
    float reading;
};

void CheckChart(GasChartModel& chart, std::deque<Point>& stored, double seconds, float y)
{
    const double oldMax = chart.axisMax();
    const ChartUpdate u = chart.Add(seconds, y);
    stored.push_front({seconds, y});
    if (stored.size() > std::size_t(PointHistory::kSize))
        stored.pop_back();
    FUZZ_CHECK(u.axisMax - u.axisMin == 100.0, "the axis is 100 s wide");
    FUZZ_CHECK(u.axisMax == chart.axisMax() && u.axisMin == chart.axisMin(), "the update gives the chart's axis");
    FUZZ_CHECK(std::fmod(u.axisMax, 10.0) == 0.0 && u.axisMax >= oldMax, "the axis moves on in steps of 10 s");
    if (y >= 10000.0f) {
        FUZZ_CHECK(u.kind == ChartUpdate::Kind::None && u.axisMax == oldMax, "a value of 10000 or more is not drawn");
        return;
    }
    FUZZ_CHECK(seconds <= u.axisMax && (u.axisMax == oldMax || u.axisMax - 10.0 < seconds),
               "the axis moves just far enough to show the newest point");
    if (u.kind == ChartUpdate::Kind::Append) {
        FUZZ_CHECK(u.axisMax == oldMax && u.points.size() == 1 && u.points[0].x() == seconds && u.points[0].y() == y,
                   "an appended point is the new one");
        return;
    }
    FUZZ_CHECK(u.kind == ChartUpdate::Kind::Rebuild && u.axisMax > oldMax, "a point beyond the axis rebuilds");
    std::vector<QPointF> want;
    for (auto it = stored.rbegin(); it != stored.rend(); ++it)
        if (it->seconds >= u.axisMin && it->reading < 10000.0f)
            want.emplace_back(it->seconds, it->reading);
    FUZZ_CHECK(u.points == want, "a rebuilt series holds the stored points inside the window, oldest first");
}

void CheckHeader(const SettingsPage& s)
{
    const QStringList lines = GasLogCsvHeader(s, MessageText);
    const bool onOff = s.ModelFlags & 0x40;
    FUZZ_CHECK(lines.size() == (onOff ? 10 : 11), "the header has its lines");
    FUZZ_CHECK(lines[lines.size() - 2].isEmpty(), "an empty line before the column names");
    const QString& columns = lines.back();
    FUZZ_CHECK(columns.endsWith(QLatin1Char(',')) && columns.count(QLatin1Char(',')) == 15,
               "the column names line holds 15 names, each followed by a comma");
    FUZZ_CHECK(lines[onOff ? 6 : 7] == MessageText(311) + QLatin1Char(',') + QString::number(s.AlarmTime),
               "the alarm time in plain seconds");
    // The header as the file holds it (the default code page): the serial
    // number and the user ID read back byte for byte from their fields.
    QByteArray file;
    for (const QString& line : lines)
        file += EncodeWindows1252Lossy(line) + "\r\n";
    const auto csv = ParseCsv(file);
    FUZZ_CHECK(csv.has_value(), "the header is well-formed CSV: " + Show(file));
    FUZZ_CHECK((*csv)[2].size() == 2 && (*csv)[2][1] == DetectorText(s.SerialNumber, 10),
               "the serial number reads back: " + Show(file));
    FUZZ_CHECK((*csv)[4].size() == 2 && (*csv)[4][1] == DetectorText(s.UserId, 6), "the user ID reads back: " + Show(file));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("TZ", "UTC");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SettingsPage settings;
    std::uint8_t flags;
    CopyPadded(&settings, sizeof settings, data, size, 0);
    CopyPadded(&flags, 1, data, size, 128);
    UseShippedTexts(flags & 1);

    CheckHeader(settings);
    static const QRegularExpression safeName(QStringLiteral("^[^/\\\\:*?\"<>|\\x00-\\x1f\\x7f]*_DAT_\\d{12}\\.CSV$"));
    const QDateTime start(QDate(2024, 3, 14), QTime(9, 26, 53), Qt::UTC);
    const QString name = GasLogFileName(settings.SerialNumber, start);
    FUZZ_CHECK(safeName.match(name).hasMatch(), "the proposed file name is safe: " + Show(name));

    GasChartModel chart;
    chart.Reset();
    std::deque<Point> stored;
    double seconds = 0.0;
    for (std::size_t at = 129; at + 20 <= size; at += 20) {
        GasReading r;
        std::memcpy(&r.sensor, data + at, 6);
        std::memcpy(&r.battery, data + at + 6, 6);
        std::memcpy(&r.temperature, data + at + 12, 6);
        r.batteryRead = data[at + 18] & 1;
        r.temperatureRead = data[at + 18] & 2;
        seconds += data[at + 19] / 10.0;
        r.seconds = seconds;
        r.time = start.addMSecs(qint64(seconds * 1000.0));
        CheckRow(r);
        CheckChart(chart, stored, r.seconds, ScaledSensorValue(r.sensor));
    }
    // The formats take any 32-bit raw value.
    std::int32_t raw;
    CopyPadded(&raw, sizeof raw, data, size, size >= 4 ? size - 4 : 0);
    for (int d = 0; d < 4; ++d) {
        FUZZ_CHECK(FormatScaled(raw, d) == Scaled(raw, d), "FormatScaled of " + std::to_string(raw));
        FUZZ_CHECK(FormatUnscaled(raw, d) == Unscaled(raw, d), "FormatUnscaled of " + std::to_string(raw));
    }
    return 0;
}
