/*
 * Turns raw detector records into display texts, chart updates and CSV lines, and writes those
 * lines out. ComposeReadingView and GasLogCsvRow take the same GasReading and share the value
 * formatters, so the sensor value reads alike on screen and in the file. GasChartModel keeps its
 * own history, from which it rebuilds the series when the axis moves. GasLogCsvFile needs
 * WriteHeader before the first AppendLine, since the header creates the file or opens the stream
 * that the rows go into.
 */
#include "GasLog.h"


#include "DeviceUtils.h"
#include "LogCsv.h"
#include "PlatformError.h"

int ChannelDivisor(int decimals)
{
    static constexpr int kDivisors[4] = {1, 10, 100, 1000};
    return kDivisors[decimals & 3];
}

// Works in integers: -1234 with two decimals splits into 12 and 34 and gives "-12.34". The sign is
// added last because the whole part can be 0, as in -5 with two decimals, "-0.05".
QString FormatScaled(std::int32_t raw, int decimals)
{
    decimals &= 3;
    const std::int64_t divisor = ChannelDivisor(decimals);
    // Widened before the negation, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const std::int64_t magnitude = raw < 0 ? -std::int64_t(raw) : std::int64_t(raw);
    QString text = QString::number(magnitude / divisor);
    if (decimals > 0)
        text += QLatin1Char('.') + PadLeft(true, decimals, QLatin1Char('0'), QString::number(magnitude % divisor));
    if (raw < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString FormatUnscaled(std::int32_t raw, int decimals)
{
    decimals &= 3;
    QString text = QString::number(raw);
    if (decimals > 0)
        text += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return text;
}

bool IsFatalLoggerResult(LinkResult r)
{
    // Status 7 is left out of the low range, so it does not end a run.
    return (r >= 1 && r <= 6) || r == 8 || r == 9 || r == LR::PortError || r >= 252;
}

float ScaledSensorValue(const SensorValue& sensor)
{
    return float(double(sensor.Value) / ChannelDivisor(ChannelDecimals(sensor.Status)));
}

namespace {

QString ChannelValueText(const SensorValue& v) { return FormatScaled(v.Value, ChannelDecimals(v.Status)); }

QString SensorValueText(const SensorValue& v)
{
    // Over range is a marker, not a measurement, so it is caught before scaling; with one decimal
    // it would otherwise read "3276.7".
    return v.Value == kSensorOverRange ? QStringLiteral("OL") : ChannelValueText(v);
}

}  // namespace

ReadingView ComposeReadingView(const GasReading& r)
{
    ReadingView view;
    view.sensorValue = SensorValueText(r.sensor);
    view.sensorPeak = QString::number(r.sensor.Peak);
    if (r.batteryRead) {
        view.batteryValue = ChannelValueText(r.battery);
        view.batteryPeak = QString::number(r.battery.Peak);
    }
    if (r.temperatureRead) {
        view.temperatureValue = ChannelValueText(r.temperature);
        view.temperaturePeak = QString::number(r.temperature.Peak);
    }
    for (int i = 0; i < kHistoryFlagCount; ++i)
        view.history[std::size_t(i)] = HistoryFlag(r.sensor.Status, i);
    for (int i = 0; i < kAlarmFlagCount; ++i)
        view.alarms[std::size_t(i)] = AlarmFlag(r.sensor.Alarms, i);
    view.y = ScaledSensorValue(r.sensor);
    return view;
}

// --- PointHistory --------------------------------------------------------------

PointHistory::PointHistory() : m_points(std::make_unique<std::array<Point, kSize>>()) {}

// Refilling the slots restores the Seconds -1 mark that at() returns for entries not pushed yet.
void PointHistory::Clear()
{
    m_points->fill(Point{});
    m_head = 0;
    m_count = 0;
}

// From m_head 0 the first point lands in slot 9999 and the next in 9998; adding kSize before the
// modulo keeps the index from going negative. Once full, the count stays at kSize.
void PointHistory::Push(double seconds, float reading)
{
    // A ring: entry 0 moves one place back, the oldest entry is overwritten.
    m_head = (m_head + kSize - 1) % kSize;
    (*m_points)[std::size_t(m_head)] = Point{seconds, reading};
    if (m_count < kSize)
        ++m_count;
}

const PointHistory::Point& PointHistory::at(int i) const
{
    // There is no range check: i must lie within 0 to kSize - 1. The reference names a slot, so a
    // later Push can overwrite what it shows.
    return (*m_points)[std::size_t((m_head + i) % kSize)];
}

// --- GasChartModel -------------------------------------------------------------

void GasChartModel::Reset()
{
    m_history.Clear();
    m_min = 0.0;
    m_max = kSpan;
}

// Expects seconds not to decrease from call to call, as the search for the window's first point
// relies on that order. A reading too large to draw is still stored, but neither adds a point nor
// moves the axis.
ChartUpdate GasChartModel::Add(double seconds, float reading)
{
    m_history.Push(seconds, reading);
    ChartUpdate update;
    if (reading >= kMaxDrawn) {
        update.axisMin = m_min;
        update.axisMax = m_max;
        return update;
    }
    if (seconds <= m_max) {
        update.kind = ChartUpdate::Kind::Append;
        update.axisMin = m_min;
        update.axisMax = m_max;
        update.points.push_back(QPointF(seconds, reading));
        return update;
    }
    double m = m_max;
    // Steps until the point fits: with the axis at 0-100, a point at 123 s moves the end over 110
    // and 120 to 130, so the window becomes 30-130. A point exactly on the end does not move it.
    while (m < seconds)
        m += kStep;
    m_max = m;
    m_min = m - kSpan;
    update.kind = ChartUpdate::Kind::Rebuild;
    update.axisMin = m_min;
    update.axisMax = m_max;
    // The oldest stored point inside the new window, then every newer one, so
    // that x values stay ascending.
    int k = m_history.count() - 1;
    // The point just pushed guarantees at least one entry, so k starts at 0 or above.
    while (k > 0 && m_history.at(k).Seconds < m_min)
        --k;
    update.points.reserve(std::size_t(k + 1));
    for (int i = k; i >= 0; --i) {
        const PointHistory::Point& p = m_history.at(i);
        // Readings over the limit were stored by earlier calls and have to be left out again here.
        if (p.Seconds >= m_min && p.Reading < kMaxDrawn)
            update.points.push_back(QPointF(p.Seconds, p.Reading));
    }
    return update;
}

// --- file name and CSV -----------------------------------------------------------

QString FixedText(const char* bytes, int size)
{
    // A field that uses all its bytes has no closing zero, so size must bound the scan as well.
    int n = 0;
    while (n < size && bytes[n] != '\0')
        ++n;
    return QString::fromLatin1(bytes, n);
}

QString GasLogFileName(const char (&serialNumber)[10], const QDateTime& when)
{
    QString serial = FixedText(serialNumber, 10);
    // The serial number comes from the detector: it must not add folders or
    // name a device.
    for (QChar& c : serial) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return serial + QStringLiteral("_DAT_") + when.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".CSV");
}

QStringList GasLogCsvHeader(const SettingsPage& s, const std::function<QString(int)>& text)
{
    const QString comma = QStringLiteral(",");
    QStringList lines;
    lines << text(307) + comma + QStringLiteral("Halvex QOR Single Gas Detector");
    lines << text(308) + comma + text(309);
    // The detector's texts are one quoted field each when they hold a comma,
    // a quote or a line break, as in the event and status logs, and are read
    // in the detector's code page (Windows-1252), so that the file's encoder
    // gives their bytes back.
    auto field = [](const char* bytes, int size) { return DecodeWindows1252(CsvField(DetectorText(bytes, size))); };
    lines << text(204) + comma + field(s.SerialNumber, 10);
    lines << text(203) + comma + FormatFirmwareVersion(s.FirmwareVersion);
    lines << text(211) + comma + field(s.UserId, 6);
    // With the on/off flag set this line is missing, so the header has 10 lines instead of 11; the
    // column names are last in both cases.
    if ((s.ModelFlags & kModelFlagOnOff) == 0)
        lines << text(205) + comma + FormatLifeTime(s.LifeRemaining);
    lines << text(310) + comma + QString::number(s.AlarmCount);
    lines << text(311) + comma + QString::number(s.AlarmTime);
    lines << text(312) + comma + QString::number(s.SecondaryCount);
    lines << QString();
    QString columns;
    // These 15 names must keep the order of the fields in GasLogCsvRow. The comma after the last
    // one means this line ends in a comma, while the rows do not.
    for (int n : {10, 313, 314, 263, 264, 265, 266, 267, 268, 41, 42, 37, 315, 38, 316})
        columns += text(n) + comma;
    lines << columns;
    return lines;
}

QString GasLogCsvRow(const GasReading& r)
{
    const int d = ChannelDecimals(r.sensor.Status);
    const QString yes = QStringLiteral("YES");
    QStringList f;
    f << r.time.toString(QStringLiteral("MM-dd HH:mm:ss:zzz"));
    f << SensorValueText(r.sensor);
    f << FormatUnscaled(r.sensor.Peak, d);
    // A flag that is not set still adds an empty field; without it the later values would slide
    // into the wrong columns.
    for (int i = 0; i < kHistoryFlagCount; ++i)
        f << (HistoryFlag(r.sensor.Status, i) ? yes : QString());
    f << ((r.sensor.Alarms & kAlarmLow) ? QStringLiteral("LOW") : QString());
    f << ((r.sensor.Alarms & kAlarmHigh) ? QStringLiteral("HIGH") : QString());
    f << (r.batteryRead ? ChannelValueText(r.battery) : QString());
    f << (r.batteryRead ? QString::number(r.battery.Peak) : QString());
    f << (r.temperatureRead ? ChannelValueText(r.temperature) : QString());
    f << (r.temperatureRead ? QString::number(r.temperature.Peak) : QString());
    return f.join(QLatin1Char(','));
}

GasLogCsvFile GasLogCsvFile::ToStandardOutput()
{
    GasLogCsvFile file(QStringLiteral("standard output"));
    file.m_standardOutput = true;
    return file;
}

// Must run before any row. A failure sets m_failed, which nothing here clears again, so even a
// later successful header does not let rows through.
void GasLogCsvFile::WriteHeader(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    m_stream.reset();
    try {
        FileWriter file = m_standardOutput ? FileWriter::ToStandardOutput() : FileWriter(m_path);
        file.write(bytes);
        // A stream is kept open for the rows, as commit() would close it. A regular file is
        // committed at once, so that AppendLine finds it under its final name.
        if (file.isStream())
            m_stream.emplace(std::move(file));
        else
            file.commit();
    } catch (const FileError&) {
        m_failed = true;
        throw;
    }
}

// A missing file only returns false and leaves m_failed unset, so a later row is tried again. A
// FileError is thrown once; after that the flag makes each call return false without touching the
// file.
bool GasLogCsvFile::AppendLine(const QByteArray& line)
{
    if (m_failed)
        return false;
    try {
        if (m_stream) {
            m_stream->write(line + "\r\n");
            return true;
        }
        return AppendToExistingFile(m_path, line + "\r\n");
    } catch (const FileError&) {
        m_failed = true;
        m_stream.reset();
        throw;
    }
}
