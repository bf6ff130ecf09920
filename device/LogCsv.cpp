/*
 * Builds the bytes and proposed names of the CSV log files from records already downloaded. The
 * functions keep no state; the current time and the text encoder are passed in, so equal input
 * gives equal output, apart from the MessageTable texts, which follow the loaded language. Header
 * lines come back as a vector without line ends, and JoinCsvLines adds these at the end. Program
 * texts go through the encoder, while detector texts are already bytes and pass through
 * DetectorText and CsvField instead.
 */
#include "LogCsv.h"

#include "DeviceUtils.h"
#include "MessageTable.h"
#include "ProfileFile.h"

QByteArray DetectorText(const char* bytes, int maxLength)
{
    int n = 0;
    // The length is tested before the byte, because a text that fills its field has no zero byte
    // after it.
    while (n < maxLength && bytes[n] != 0)
        ++n;
    return QByteArray(bytes, n);
}

QByteArray CsvField(const QByteArray& bytes)
{
    bool quote = false;
    for (char c : bytes)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            quote = true;
    if (!quote)
        return bytes;
    // The bytes A,"1" become "A,""1""" here.
    QByteArray out = "\"";
    for (char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

bool ValidLogStamp(std::uint32_t stamp, std::uint32_t stampLimit)
{
    return stamp != 0 && stamp < stampLimit;
}

QDateTime StampTime(std::uint32_t stamp, std::uint32_t lifeCounter, const QDateTime& now)
{
    // A larger stamp is older: stamp 1000 with life counter 400 lies 600 s before now. The
    // unsigned difference also holds across a wrap: stamp 5 with counter 0xFFFFFFFB gives 10 s.
    const std::uint32_t elapsed = stamp - lifeCounter;  // modulo 2^32
    return now.addSecs(-static_cast<qint64>(elapsed));
}

QByteArray CsvDateTime(const QDateTime& when)
{
    // The comma makes date and time two separate CSV fields.
    return when.toString(QStringLiteral("yyyy-MM-dd,HH:mm:ss")).toLatin1();
}

QByteArray CsvRuleLine()
{
    return QByteArray(71, '*');
}

std::vector<QByteArray> CsvIdentityLines(const SettingsPage& page, int contentsText, const TextEncoder& encode)
{
    auto k = [&encode](int n) { return encode(MessageText(n)); };
    const bool onOff = (page.ModelFlags & kModelFlagOnOff) != 0;
    return {
        k(307) + ',' + encode(QStringLiteral("Halvex QOR Single Gas Detector")),
        k(308) + ',' + k(contentsText),
        k(204) + ',' + CsvField(DetectorText(page.SerialNumber, sizeof page.SerialNumber)),
        k(203) + ',' + encode(FormatFirmwareVersion(page.FirmwareVersion)),
        k(211) + ',' + CsvField(DetectorText(page.UserId, sizeof page.UserId)),
        onOff ? k(205) + ", ---" : k(205) + ',' + encode(FormatLifeTime(page.LifeRemaining)),
        k(310) + ',' + QByteArray::number(page.AlarmCount),
        k(311) + ',' + encode(FormatDuration(static_cast<std::int32_t>(page.AlarmTime))),
    };
}

std::vector<QByteArray> CsvTotalAlarmLines(const SettingsPage& page, const TextEncoder& encode)
{
    return {
        encode(MessageText(328)) + ',' + QByteArray::number(page.TotalAlarmCount),
        encode(MessageText(329)) + ',' + encode(FormatDuration(static_cast<std::int32_t>(page.TotalAlarmTime))),
    };
}

namespace {

QString FileStamp(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyMMddHHmmss"));
}

bool SafeInFileName(char c)
{
    // Explicit ASCII ranges keep the answer independent of the locale and of whether char is
    // signed.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

QString ProposedLogFileName(const DeviceInfo& info, const QString& infix, const QDateTime& now)
{
    QString serial;
    for (char c : DetectorText(info.SerialNumber, sizeof info.SerialNumber))
        if (SafeInFileName(c))
            serial += QLatin1Char(c);
    return serial + QLatin1Char('_') + infix + QLatin1Char('_') + FileStamp(now) + QStringLiteral(".CSV");
}

QString ProposedEepromFileName(const QDateTime& now)
{
    return QStringLiteral("EEPROM_") + FileStamp(now) + QStringLiteral(".CSV");
}

QByteArray JoinCsvLines(const std::vector<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

QByteArray EepromDumpCsv(const QByteArray& image)
{
    QByteArray out;
    // A last block of fewer than 128 bytes is left out: 300 bytes give the lines for 0 and 128
    // only.
    for (qsizetype start = 0; start + 128 <= image.size(); start += 128) {
        out += QByteArray::number(start) + ',';
        // The cast keeps 0xFF at 255; a signed char would print as -1.
        for (qsizetype i = start; i < start + 128; ++i)
            out += QByteArray::number(static_cast<std::uint8_t>(image[i])) + ',';
        out += "\r\n";
    }
    return out;
}
