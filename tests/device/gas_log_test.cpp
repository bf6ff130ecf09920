// The gas logger's formats, chart rules, CSV and result table.
#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "FileTargets.h"
#include "GasLog.h"
#include "GoldenLogs.h"
#include "MessageTable.h"
#include "PlatformError.h"
#include "ProfileFile.h"

namespace {

// FormatScaled sets the decimal point, 125 with 1 decimal being 12.5, while FormatUnscaled keeps
// the value and adds as many zeros, 125.0. The sign is the trap with -5 and 1 decimal: -5 / 10 is
// 0 in whole numbers, and the minus of -0.5 would be lost.
TEST(GasLogFormat, ScaledAndUnscaledNumbers)
{
    struct Case {
        int raw;
        int decimals;
        const char* scaled;
        const char* unscaled;
    };
    const Case cases[] = {
        {125, 1, "12.5", "125.0"}, {405, 2, "4.05", "405.00"}, {7, 3, "0.007", "7.000"},
        {-5, 1, "-0.5", "-5.0"},   {-1234, 2, "-12.34", "-1234.00"}, {0, 0, "0", "0"},
        {32767, 0, "32767", "32767"}, {-32768, 3, "-32.768", "-32768.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatScaled(c.raw, c.decimals), QString::fromLatin1(c.scaled)) << c.raw << "/" << c.decimals;
        EXPECT_EQ(FormatUnscaled(c.raw, c.decimals), QString::fromLatin1(c.unscaled)) << c.raw << "/" << c.decimals;
    }
}

TEST(GasLogFormat, FatalResultTable)
{
    // Each value from 0 to 255 is tried, so a code that becomes fatal or stops being fatal by
    // mistake changes the list; 7, for one, lies among fatal codes and is not one.
    std::vector<int> fatal;
    for (int r = 0; r < 256; ++r)
        if (IsFatalLoggerResult(LinkResult(r)))
            fatal.push_back(r);
    EXPECT_EQ(fatal, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 161, 252, 253, 254, 255}));
}

TEST(GasLogFormat, OverRangeShowsOlButIsPlottedOnlyWhenSmallEnough)
{
    GasReading r;
    // Status 0x01 means one decimal, so the over-range value 32767 becomes y = 3276.7, low enough
    // for the chart although the text is "OL".
    r.sensor = SensorValue{kSensorOverRange, 0, 0x01, 0};
    ReadingView v = ComposeReadingView(r);
    EXPECT_EQ(v.sensorValue, QStringLiteral("OL"));
    EXPECT_FLOAT_EQ(v.y, 3276.7f);
    GasChartModel chart;
    chart.Reset();
    EXPECT_EQ(chart.Add(1.0, v.y).kind, ChartUpdate::Kind::Append);

    // Without decimals the same raw value is 32767.0, too large to plot, so Add() gives no update.
    r.sensor.Status = 0x00;
    v = ComposeReadingView(r);
    EXPECT_EQ(v.sensorValue, QStringLiteral("OL"));
    EXPECT_EQ(chart.Add(2.0, v.y).kind, ChartUpdate::Kind::None);
}

TEST(GasLogFormat, FlagsComeFromStatusAndAlarmBits)
{
    GasReading r;
    // The two low bits of Status hold the decimals and the six above them the history flags,
    // lowest first: 0x08 sets index 1 and 0x80 index 5. Alarm bits start at 0x01, so 0x10 is index
    // 4.
    r.sensor = SensorValue{10, 0, std::uint8_t(0x80 | 0x08 | 0x01), std::uint8_t(0x10 | 0x01)};
    const ReadingView v = ComposeReadingView(r);
    EXPECT_EQ(v.history, (std::array<bool, 6>{false, true, false, false, false, true}));
    EXPECT_EQ(v.alarms, (std::array<bool, 5>{true, false, false, false, true}));
    EXPECT_TRUE(v.batteryValue.isEmpty()) << "a channel not read yet shows nothing";
}

TEST(GasLogCsv, RowOfTheExample)
{
    GasReading r;
    r.sensor = SensorValue{125, 130, 0x01, 0};
    r.battery = SensorValue{405, 0, 0x02, 0};
    r.temperature = SensorValue{215, 0, 0x01, 0};
    r.batteryRead = r.temperatureRead = true;
    r.time = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 120));
    EXPECT_EQ(GasLogCsvRow(r), QStringLiteral("03-14 09:26:53:120,12.5,130.0,,,,,,,,,4.05,0,21.5,0"));

    // 0xFC sets the six history flags and leaves the decimals at 0, hence a plain 7; alarm bits
    // 0x0C give LOW and HIGH. The unread battery still yields two empty fields, which keeps the
    // temperature under its own headings.
    r.sensor = SensorValue{kSensorOverRange, 7, std::uint8_t(0xFC), 0x0C};
    r.batteryRead = false;
    EXPECT_EQ(GasLogCsvRow(r), QStringLiteral("03-14 09:26:53:120,OL,7,YES,YES,YES,YES,YES,YES,LOW,HIGH,,,21.5,0"));
}

TEST(GasLogCsv, HeaderLinesAndOnOffModel)
{
    SettingsPage s{};
    // The serial number fills its ten bytes with no terminator, so the reader has to stop at the
    // field's length; the user ID ends at its first zero byte.
    std::memcpy(s.SerialNumber, "AB12345678", 10);
    std::memcpy(s.UserId, "USR\0\0\0", 6);
    s.FirmwareVersion = 35;
    s.AlarmCount = 3;
    // Both counters lie past the signed range: 4000000000 is above 2147483647, and 65535 read as a
    // signed 16-bit number would be -1.
    s.AlarmTime = 4000000000u;
    s.SecondaryCount = 65535;
    s.LifeRemaining = 3 * 86400;
    auto text = [](int n) { return QStringLiteral("T%1").arg(n); };
    QStringList lines = GasLogCsvHeader(s, text);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("T307,Halvex QOR Single Gas Detector"));
    EXPECT_EQ(lines[1], QStringLiteral("T308,T309"));
    EXPECT_EQ(lines[2], QStringLiteral("T204,AB12345678"));
    EXPECT_EQ(lines[3], QStringLiteral("T203,3.5"));
    EXPECT_EQ(lines[4], QStringLiteral("T211,USR"));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("T205,")));
    EXPECT_EQ(lines[6], QStringLiteral("T310,3"));
    EXPECT_EQ(lines[7], QStringLiteral("T311,4000000000"));
    EXPECT_EQ(lines[8], QStringLiteral("T312,65535"));
    EXPECT_EQ(lines[9], QString());
    EXPECT_EQ(lines[10], QStringLiteral("T10,T313,T314,T263,T264,T265,T266,T267,T268,T41,T42,T37,T315,T38,T316,"));

    s.ModelFlags = kModelFlagOnOff;
    lines = GasLogCsvHeader(s, text);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[5], QStringLiteral("T310,3"));
}

// The detector's texts cannot shift the header's fields: quoted as the event
// and status logs quote them.
TEST(GasLogCsv, HeaderQuotesTheDetectorsTexts)
{
    SettingsPage s{};
    std::memcpy(s.SerialNumber, "AB,\"C\"\r\nDE", 10);
    std::memcpy(s.UserId, "U,1\0\0\0", 6);
    auto text = [](int n) { return QStringLiteral("T%1").arg(n); };
    const QStringList lines = GasLogCsvHeader(s, text);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[2], QStringLiteral("T204,\"AB,\"\"C\"\"\r\nDE\""));
    EXPECT_EQ(lines[4], QStringLiteral("T211,\"U,1\""));

    std::memcpy(s.UserId, "QUOTE\"", 6);
    EXPECT_EQ(GasLogCsvHeader(s, text)[4], QStringLiteral("T211,\"QUOTE\"\"\""));

    // Bytes above 127 are the detector's 8-bit code page: the file's encoder
    // writes them back as they were, as the event and status logs do.
    std::memcpy(s.SerialNumber, "QS\x80\x9c\xe9,\x81\0\0\0", 10);
    // 0x80 and 0x9c are the euro sign and the oe ligature in Windows-1252. 0x81 has no character
    // there and passes as U+0081, which lets the encoder give back the same byte.
    const QString serial = GasLogCsvHeader(s, text)[2];
    EXPECT_EQ(serial, QStringLiteral("T204,\"QS\u20ac\u0153\u00e9,\u0081\""));
    EXPECT_EQ(EncodeWindows1252Lossy(serial), QByteArray("T204,\"QS\x80\x9c\xe9,\x81\""));
}

TEST(GasLogCsv, FileNameFromSerialNumber)
{
    const QDateTime when(QDate(2026, 12, 30), QTime(5, 4, 3));
    char serial[10] = {'Q', 'R', '0', '0', '1', '\0', 'X', 'X', 'X', 'X'};
    EXPECT_EQ(GasLogFileName(serial, when), QStringLiteral("QR001_DAT_261230050403.CSV"));
    char empty[10] = {};
    EXPECT_EQ(GasLogFileName(empty, when), QStringLiteral("_DAT_261230050403.CSV"));
    // The slash, the backslash, the colon and the control byte each become an underscore and dots
    // stay, so the result is a single file name that cannot lead into another folder.
    char tricky[10] = {'.', '.', '/', 'e', 't', 'c', '\\', ':', '\x01', 'A'};
    EXPECT_EQ(GasLogFileName(tricky, when), QStringLiteral(".._etc___A_DAT_261230050403.CSV"));
}

TEST(GasLogCsv, RowsOnlyWhileTheFileExists)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.CSV"));
    GasLogCsvFile file(path);
    EXPECT_FALSE(file.AppendLine("before")) << "no header, no file, no row";
    EXPECT_FALSE(QFile::exists(path));
    file.WriteHeader({"a,b,", ""});
    EXPECT_TRUE(file.AppendLine("1,2"));
    // A file removed during the run is not made again: the row is dropped and AppendLine returns
    // false. A new file under the same path takes rows again, without a second header, so the path
    // has to be looked at for every row.
    QFile::remove(path);
    EXPECT_FALSE(file.AppendLine("lost"));
    {
        QFile again(path);
        ASSERT_TRUE(again.open(QIODevice::WriteOnly));
        again.write("new\r\n");
    }
    EXPECT_TRUE(file.AppendLine("3,4"));
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("new\r\n3,4\r\n"));
}

TEST(GasLogCsv, HeaderThatCannotBeWrittenNamesThePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/run.CSV"));
    GasLogCsvFile file(path);
    try {
        file.WriteHeader({"x"});
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.where(), path);
    }
}

// A full disk during the run: the row that does not fit is cut back off, the
// failure comes once, and no later row is written, not even when there is
// room again (the file would have a gap).
TEST(GasLogCsv, AFullDiskEndsTheRowsOnceWithoutACutRow)
{
    SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("run.CSV"));
    GasLogCsvFile file(path);
    file.WriteHeader({"a,b,", ""});
    ASSERT_TRUE(file.AppendLine("1,2"));
    // Ten bytes left in the file's last page, and no page besides: the next
    // row is taken in part.
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 size = QFileInfo(path).size();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // On a 4096-byte page the file holds 13 bytes so far (8 of header, 5 of row) and gets 4073
        // more, ending at 4086. Of the next row's 62 bytes, line end included, 10 fit and the rest
        // finds no room.
        f.write(QByteArray(page - size % page - 10, 'p'));
    }
    disk.Fill();
    const QByteArray before = ReadAll(path);

    try {
        file.AppendLine(QByteArray(60, 'r'));
        FAIL() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NoSpace);
        EXPECT_EQ(e.where(), path);
    }
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(QFileInfo(path).size(), before.size()) << "no cut row";
    QFile::remove(disk.filePath(QStringLiteral("fill")));
    EXPECT_FALSE(file.AppendLine("3,4"));
    EXPECT_TRUE(ReadAll(path) == before);
}

// A header that does not fit leaves the older file of that name, and the
// run's rows never go into it.
TEST(GasLogCsv, AHeaderThatDoesNotFitKeepsTheOlderFileFreeOfRows)
{
    SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("run.CSV"));
    WriteWholeFile(path, "older\r\n");
    disk.Fill();
    GasLogCsvFile file(path);
    EXPECT_THROW(file.WriteHeader({"a,b,", ""}), FileError);
    QFile::remove(disk.filePath(QStringLiteral("fill")));
    // Rows are otherwise taken when a file exists at the path, as one does here; the failed header
    // has to bar them, or this run's rows would land under an older run's content.
    EXPECT_FALSE(file.AppendLine("1,2"));
    EXPECT_EQ(ReadAll(path), QByteArray("older\r\n"));
    EXPECT_EQ(Listing(disk.path()), "run.CSV");
}

// A FIFO is opened once for the run: the reader gets the header and every row
// as one stream, and the FIFO stays.
TEST(GasLogCsv, AFifoTakesTheHeaderAndEveryRow)
{
    QTemporaryDir dir;
    FifoReader fifo(dir.filePath(QStringLiteral("run.CSV")));
    ASSERT_TRUE(fifo.made());
    {
        // The block ends the file object's life before finish(), so the writing end is closed and
        // the reader reaches the end of the stream. Opening and closing for each row could end the
        // stream right after the header.
        GasLogCsvFile file(fifo.path());
        file.WriteHeader({"a,b,", ""});
        EXPECT_TRUE(file.AppendLine("1,2"));
        EXPECT_TRUE(file.AppendLine("3,4"));
    }
    EXPECT_EQ(fifo.finish(), QByteArray("a,b,\r\n\r\n1,2\r\n3,4\r\n"));
    EXPECT_TRUE(IsFifo(fifo.path()));
    EXPECT_EQ(Listing(dir.path()), "run.CSV");
}

// The chart: 0-100 s first, then a rebuild with the points of the last 100 s
// in ascending order each time a point lies beyond the axis.
TEST(GasChart, RebuildAcrossTheHundredSecondBoundary)
{
    GasChartModel chart;
    chart.Reset();
    std::vector<QPointF> series;
    auto apply = [&series](const ChartUpdate& u) {
        if (u.kind == ChartUpdate::Kind::Append)
            series.push_back(u.points.front());
        else if (u.kind == ChartUpdate::Kind::Rebuild)
            series = u.points;
    };
    for (int s = 0; s <= 100; ++s) {
        const ChartUpdate u = chart.Add(s, float(s));
        EXPECT_EQ(u.kind, ChartUpdate::Kind::Append) << s;
        apply(u);
    }
    EXPECT_EQ(series.size(), 101u);
    EXPECT_EQ(chart.axisMin(), 0.0);

    // 100 still lies on the first axis; 100.5 does not, and the axis moves one step of 10 s to
    // 10..110. Kept are the 91 whole seconds from 10 to 100 plus the new point, 92 in all.
    ChartUpdate u = chart.Add(100.5, 1.0f);
    ASSERT_EQ(u.kind, ChartUpdate::Kind::Rebuild);
    EXPECT_EQ(u.axisMin, 10.0);
    EXPECT_EQ(u.axisMax, 110.0);
    apply(u);
    ASSERT_EQ(series.size(), 92u);  // 10 .. 100 and 100.5
    EXPECT_EQ(series.front().x(), 10.0);
    EXPECT_EQ(series.back().x(), 100.5);
    for (std::size_t i = 1; i < series.size(); ++i)
        EXPECT_LT(series[i - 1].x(), series[i].x());

    // A gap: the axis moves as far as needed in steps of 10 s.
    u = chart.Add(245.0, 2.0f);
    // 245 needs 14 steps from 110 to 250, taken in one update. The point at 100.5 lies before 150,
    // so the new point is alone.
    ASSERT_EQ(u.kind, ChartUpdate::Kind::Rebuild);
    EXPECT_EQ(u.axisMax, 250.0);
    EXPECT_EQ(u.axisMin, 150.0);
    ASSERT_EQ(u.points.size(), 1u);
}

TEST(GasChart, LargeValuesStayOffTheChartAfterARebuild)
{
    GasChartModel chart;
    chart.Reset();
    chart.Add(95.0, 1.0f);
    EXPECT_EQ(chart.Add(99.0, 20000.0f).kind, ChartUpdate::Kind::None);
    // The point at 99 s lies within the new axis of 10 to 110, so leaving it out needs the same
    // size check on a rebuild as on a plain Add().
    const ChartUpdate u = chart.Add(101.0, 3.0f);
    ASSERT_EQ(u.kind, ChartUpdate::Kind::Rebuild);
    ASSERT_EQ(u.points.size(), 2u);
    EXPECT_EQ(u.points[0], QPointF(95.0, 1.0));
    EXPECT_EQ(u.points[1], QPointF(101.0, 3.0));
}

TEST(GasChart, HistoryKeepsTheNewestTenThousand)
{
    PointHistory h;
    h.Clear();
    EXPECT_EQ(h.at(0).Seconds, -1.0);
    // Five more than fit: index 0 is the newest, time kSize + 4, and the last index holds 5, since
    // times 0 to 4 were overwritten.
    for (int i = 0; i < PointHistory::kSize + 5; ++i)
        h.Push(i, float(i));
    EXPECT_EQ(h.count(), PointHistory::kSize);
    EXPECT_EQ(h.at(0).Seconds, double(PointHistory::kSize + 4));
    EXPECT_EQ(h.at(PointHistory::kSize - 1).Seconds, 5.0);
}

}  // namespace
