/*
 * Converts between the detector's stored pages and the values on the settings view, without
 * touching a control. ComposeSettingsView turns the scaled numbers, flag bits, fixed-size texts
 * and stamps of a page image into display values. CollectSettings goes the other way, starting
 * from the default image and laying the user's input over it. CheckWriteDevice and
 * UnreadSettingsQuestion judge or describe an image before it is written. The two directions must
 * agree on scales and option bits, so a change to one needs the matching change in the other.
 */
#include "SettingsView.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "DeviceUtils.h"
#include "MessageTable.h"

namespace {

// A text field of a record: up to its first zero byte, at most its size.
QString FieldText(const char* field, int size)
{
    // A text that fills the whole field has no zero byte, so the size is tested before the byte is
    // read.
    int n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return QString::fromLatin1(field, n);
}

QString Tenths(std::int16_t v) { return QString::number(v / 10.0, 'f', 1); }

// Only the ASCII ranges count: QChar's own digit and letter tests also accept other scripts, which
// a one-byte ID field could not hold.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsAsciiUpper(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }
bool IsAsciiLower(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }

// Nearest integer, halves to even, kept inside the range of T so that an
// out-of-range control value cannot wrap around.
template <typename T>
T RoundedTo(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = static_cast<double>(RoundHalfEven(v));
    // The limits are applied in double, before the cast, because casting a value outside T's range
    // is undefined. For a uint16, 70000 becomes 65535 and -3 becomes 0.
    if (r <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

// Whole-number part of a control value, kept inside the range of T.
template <typename T>
T WholeTo(double v)
{
    // NaN fails both range tests below and would otherwise reach the cast, which is undefined for
    // it.
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (t >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

}  // namespace

std::int64_t RoundHalfEven(double v)
{
    if (std::isnan(v))
        return 0;
    // These bounds lie just inside the int64 range of about 9.223e18, so the cast at the end is
    // defined for each value that gets past them.
    if (v >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    const double f = std::floor(v);
    const double diff = v - f;
    double r = f;
    // On an exact half an odd floor moves up and an even one stays: 2.5 gives 2, 3.5 gives 4, and
    // -2.5 has the floor -3 and gives -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0))
        r = f + 1.0;
    return static_cast<std::int64_t>(r);
}

QString CleanUserId(const char (&id)[6])
{
    QString text = FieldText(id, 6);
    // Characters are replaced one for one, so those inside the ID keep their places; the trim
    // afterwards takes blanks off the two ends only.
    for (QChar& c : text) {
        if (!(c == QLatin1Char('-') || IsAsciiDigit(c) || IsAsciiUpper(c) || IsAsciiLower(c)))
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

bool StampShowsElapsedTime(std::uint32_t stamp, std::uint32_t deviceClock, std::uint32_t stampLimit)
{
    return stamp <= stampLimit && stamp > deviceClock;
}

QString ElapsedText(std::uint32_t stamp, std::uint32_t deviceClock, std::uint32_t stampLimit)
{
    if (stamp > stampLimit)
        return QStringLiteral("---");
    // The device clock runs down, so a past stamp is larger than the clock. A stamp equal to the
    // clock also gets the question marks.
    if (stamp <= deviceClock)
        return QStringLiteral("???");
    const std::uint32_t e = stamp - deviceClock;
    double value;
    int unitText;
    // Both limits are exclusive: 5184000 s still shows as 60.00 days and 86400 s as 24.00 hours,
    // while 7776000 s shows as 3.00 months. unitText is the MessageTable number of the unit's
    // name.
    if (e > 5184000u) {
        value = e / 2592000.0;  // months of 30 days
        unitText = 1;
    } else if (e > 86400u) {
        value = e / 86400.0;
        unitText = 2;
    } else {
        value = e / 3600.0;
        unitText = 3;
    }
    return QStringLiteral(" ~ ") + QString::number(value, 'f', 2) + QLatin1Char(' ') + MessageText(unitText);
}

SettingsViewValues ComposeSettingsView(const PageImage& image, std::uint32_t deviceClock)
{
    const SettingsPage& s = image.Settings;
    const SensorPage& p = image.Sensor;
    SettingsViewValues v;

    // Worked out first because the three ElapsedText calls below need it.
    v.stampLimit = StampLimit(s.ModelFlags);

    v.sensorTypeIndex = FindSensorType(p.SensorCode);
    // An index outside the table becomes -1, with an empty type name and a range of 0 to 0, so
    // users of the result need to test only the index.
    if (v.sensorTypeIndex >= 0 && v.sensorTypeIndex < static_cast<int>(SensorTypes.size())) {
        const RSensorType& type = SensorTypes[static_cast<std::size_t>(v.sensorTypeIndex)];
        v.gasType = type.Name;
        v.rangeLow = type.RangeLow;
        v.rangeHigh = type.RangeHigh;
    } else {
        v.sensorTypeIndex = -1;
    }

    v.version = QStringLiteral("  FW = ") + FormatFirmwareVersion(s.FirmwareVersion) + QStringLiteral(",    HW = ")
                + FormatHardwareVersion(s.HardwareVersion);
    v.serial = FieldText(s.SerialNumber, sizeof s.SerialNumber);

    if (s.ModelFlags & kModelFlagOnOff) {
        v.life = QStringLiteral("ON/OFF Model");
    } else {
        const LifeTime lt = SplitLifeTime(s.LifeRemaining);
        v.life = QStringLiteral("%1 %2 %3 %4").arg(lt.Months).arg(MessageText(1)).arg(lt.Days).arg(MessageText(2));
    }

    // Alarm levels are stored in tenths, so 150 shows as 15.0. The calibration interval is stored
    // in seconds and the bump interval in days, so only the first is divided: 2592000 gives 30.
    v.highAlarm = p.HighAlarm / 10.0;
    v.lowAlarm = p.LowAlarm / 10.0;
    v.calIntervalDays = static_cast<int>(RoundHalfEven(p.CalInterval / 86400.0));
    v.bumpIntervalDays = p.BumpInterval;

    v.userId = CleanUserId(s.UserId);

    v.selfTestHours = s.SelfTestInterval;
    // Bit 0 decides first: when it is clear the item is 2, whatever bit 2 holds. When it is set,
    // bit 2 chooses item 1 over item 0.
    if (!(s.Options & 0x01))
        v.displayIndex = 2;
    else if (s.Options & 0x04)
        v.displayIndex = 1;
    else
        v.displayIndex = 0;
    v.hideBumpLed = (s.Options & 0x02) != 0;
    v.manualSelfTest = (s.Options & 0x08) != 0;
    v.alarmTime = QString::number(s.AlarmTime);
    v.totalAlarmTime = QString::number(s.TotalAlarmTime);
    v.alarmCount = QString::number(s.AlarmCount);
    v.totalAlarmCount = QString::number(s.TotalAlarmCount);

    v.lastTest = ElapsedText(s.LastTestStamp, deviceClock, v.stampLimit);

    v.logo = FieldText(s.LogoText, sizeof s.LogoText);
    v.spanGas = p.SpanGas / 10.0;
    v.maxReading = Tenths(p.MaxReading);
    v.base = Tenths(p.Base);
    v.deadZone = Tenths(p.DeadZone);
    v.zeroCount = QString::number(p.ZeroCount);
    v.spanCount = QString::number(p.SpanCount);
    v.minSpanCount = QString::number(p.MinSpanCount);
    v.tau = QString::number(p.Tau);

    v.lastCal = ElapsedText(p.LastCalStamp, deviceClock, v.stampLimit);
    v.lastBump = ElapsedText(p.LastBumpStamp, deviceClock, v.stampLimit);
    return v;
}

EditLimits AmountLimits(int sensorTypeIndex)
{
    if (sensorTypeIndex < 0 || sensorTypeIndex >= static_cast<int>(SensorTypes.size()))
        return kAmountLimits;
    const RSensorType& type = SensorTypes[static_cast<std::size_t>(sensorTypeIndex)];
    // The number of decimals stays the same for each type, which matches the tenths the pages
    // store.
    return {type.RangeLow, type.RangeHigh, kAmountLimits.decimals};
}

bool IsUserIdCharacter(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char(' ') || IsAsciiDigit(c) || IsAsciiUpper(c) || IsAsciiLower(c);
}

WriteRefusal CheckWriteDevice(const PageImage& image)
{
    // Equal levels pass. The order of the alarms is tested first, so an image with both problems
    // reports AlarmOrder.
    if (image.Sensor.HighAlarm < image.Sensor.LowAlarm)
        return WriteRefusal::AlarmOrder;
    if (image.Sensor.SensorCode == 0)
        return WriteRefusal::NoSensorType;
    return WriteRefusal::None;
}

PageImage CollectSettings(const SettingsInput& input)
{
    // Fields not set below, SensorCode among them, keep the value of the default image.
    PageImage image = DefaultPageImage();
    SettingsPage& s = image.Settings;
    SensorPage& p = image.Sensor;

    // The added values share no bits, so adding works like or-ing: a hidden LED, a manual self
    // test and display item 1 give 2 + 8 + 5 = 15. Any other display index adds nothing, and the
    // clear bit 0 reads back as item 2.
    std::uint8_t options = input.hideBumpLed ? 2 : 0;
    if (input.manualSelfTest)
        options += 8;
    if (input.displayIndex == 0)
        options += 1;
    else if (input.displayIndex == 1)
        options += 5;
    s.Options = options;

    // The field takes exactly six characters and no terminator, so a longer text is cut and a
    // missing position becomes a blank.
    const QString id = PadLeft(false, 6, QLatin1Char(' '), input.userId);
    for (int i = 0; i < 6; ++i) {
        const QChar c = i < id.size() ? id.at(i) : QLatin1Char(' ');
        const bool keep = c == QLatin1Char('-') || IsAsciiDigit(c) || IsAsciiUpper(c);
        s.UserId[i] = keep ? static_cast<char>(c.toLatin1()) : ' ';
    }

    s.SelfTestInterval = WholeTo<std::uint8_t>(input.selfTestHours);

    // Clearing first keeps bytes of the default logo from showing behind a shorter text. A text of
    // the full size leaves no zero byte, which FieldText allows for.
    std::memset(s.LogoText, 0, sizeof s.LogoText);
    const QByteArray logo = input.logo.toLatin1().left(static_cast<int>(sizeof s.LogoText));
    std::memcpy(s.LogoText, logo.constData(), static_cast<std::size_t>(logo.size()));

    // 15.0 is stored as 150. Rounding absorbs a tiny binary error in the product, where cutting
    // could lose a whole tenth.
    p.HighAlarm = RoundedTo<std::uint16_t>(input.highAlarm * 10.0);
    p.LowAlarm = RoundedTo<std::uint16_t>(input.lowAlarm * 10.0);
    // 49710 is the largest number of whole days whose seconds fit in 32 bits; a larger input is
    // stored as 49710 days instead of wrapping round.
    const std::uint32_t calDays = WholeTo<std::uint32_t>(input.calIntervalDays);
    p.CalInterval = calDays > std::numeric_limits<std::uint32_t>::max() / 86400u
                        ? (std::numeric_limits<std::uint32_t>::max() / 86400u) * 86400u
                        : calDays * 86400u;
    p.BumpInterval = WholeTo<std::uint16_t>(input.bumpIntervalDays);
    p.SpanGas = RoundedTo<std::int16_t>(input.spanGas * 10.0);
    return image;
}

QString UnreadSettingsQuestion(const PageImage& image)
{
    // A clock of 0 will do, since it affects only the elapsed texts and none of them is listed.
    // Going through the image shows the values after rounding and clamping, not as they were
    // typed.
    const SettingsViewValues v = ComposeSettingsView(image, 0);
    const auto line = [](int caption, const QString& value) { return MessageText(caption) + QStringLiteral(": ") + value; };
    const auto yesNo = [](bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); };
    const QString days = QLatin1Char(' ') + MessageText(2);
    const QStringList lines = {
        QStringLiteral("These values were not read from a detector. Write them into the detector?"),
        line(207, QString::number(v.highAlarm, 'f', 1)),
        line(208, QString::number(v.lowAlarm, 'f', 1)),
        line(209, QString::number(v.calIntervalDays) + days),
        line(210, QString::number(v.bumpIntervalDays) + days),
        line(212, QString::number(v.selfTestHours) + QLatin1Char(' ') + MessageText(3)),
        line(211, QLatin1Char('"') + v.userId + QLatin1Char('"')),
        line(31, MessageText(213 + v.displayIndex)),
        line(216, yesNo(v.hideBumpLed)),
        line(290, yesNo(v.manualSelfTest)),
    };
    return lines.join(QLatin1Char('\r'));
}
