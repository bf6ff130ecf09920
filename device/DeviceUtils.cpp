/*
 * Normalizes number fields, splits and pads text, formats versions and times, and waits without
 * freezing the window's thread. NormalizeField scans a field and leaves range and rounding to
 * IntegerText or DecimalText; FormatLifeTime words what SplitLifeTime computes. The functions keep
 * no state between calls, and number fields that cannot be used as typed become 0 or the nearest
 * limit instead of raising an error.
 */
#include "DeviceUtils.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "MessageTable.h"

namespace {

// ASCII digits only: QChar::isDigit also accepts digits of other scripts, for which subtracting
// '0' in IntegerText would give wrong values.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString IntegerText(bool negative, const QString& digits)
{
    // Accumulate with saturation: digits beyond the signed 32-bit range give
    // the nearest end of the range.
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<std::int32_t>::min())
                                        : std::int64_t(std::numeric_limits<std::int32_t>::max());
    std::int64_t v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - '0');
        if (v >= limit) {
            v = limit;
            break;
        }
    }
    return QString::number(negative ? -v : v);
}

QString DecimalText(bool negative, const QString& whole, const QString& fraction)
{
    QString text = (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.') + fraction + QLatin1Char('0');
    double v = text.toDouble();
    if (!std::isfinite(v)) v = std::numeric_limits<double>::max();
    if (negative) v = -v;
    QString out = QString::number(v, 'f', 8);
    while (out.endsWith(QLatin1Char('0'))) out.chop(1);
    if (out.endsWith(QLatin1Char('.'))) out.chop(1);
    // A tiny negative value rounds to nothing: -0.000000001 prints as -0.00000000 and is cut down
    // to -0.
    if (out == QLatin1String("-0")) out = QStringLiteral("0");
    return out;
}

}  // namespace

// The leading number counts and the rest is dropped: "1,5 ppm" as Decimal gives "1.5", "12.7" as
// Integer gives "12". Text starting with a letter or a plus sign gives "0".
QString NormalizeField(FieldKind kind, const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && t[i] == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    QString whole, fraction;
    bool markSeen = false;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (IsDigit(c)) {
            (markSeen ? fraction : whole).append(c);
        } else if (kind == FieldKind::Decimal && !markSeen && (c == QLatin1Char(',') || c == QLatin1Char('.'))) {
            markSeen = true;
        } else {
            break;
        }
    }
    if (whole.isEmpty() && fraction.isEmpty()) return QStringLiteral("0");
    if (kind == FieldKind::Integer) return IntegerText(negative, whole);
    return DecimalText(negative, whole, fraction);
}

// A positive count gives exactly that many entries, empty where fields are missing. Text after the
// last counted delimiter is dropped: "a;b;c" split at ";" with count 2 gives "a" and "b".
QStringList SplitFields(const QString& text, const QString& delimiter, int count)
{
    QStringList out;
    if (count <= 0) return out;
    for (int i = 0; i < count; ++i) out.append(QString());
    QString rest = text.trimmed();
    int filled = 0;
    if (!delimiter.isEmpty()) {
        while (filled < count) {
            qsizetype at = rest.indexOf(delimiter);
            if (at < 0) break;
            out[filled++] = rest.left(at);
            // Trimming the rest each time makes a run of blanks act as one delimiter when the
            // delimiter is a blank.
            rest = rest.mid(at + delimiter.size()).trimmed();
        }
    }
    if (filled < count && !rest.isEmpty()) out[filled] = rest;
    return out;
}

// Pads on the right when leftSide is false. Longer text loses its right end: "1234" at width 3
// gives "123".
QString PadLeft(bool leftSide, int width, QChar fill, const QString& text)
{
    if (width < 0) width = 0;
    if (text.size() > width) return text.left(width);
    if (text.size() == width) return text;
    const QString padding(width - text.size(), fill);
    return leftSide ? padding + text : text + padding;
}

void DelaySeconds(float seconds)
{
    // The negated form also returns for NaN, which compares false.
    if (!(seconds > 0)) return;
    const auto duration = std::chrono::duration<double>(seconds);
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The window's thread: keep handling events while waiting, blocked in
        // the event loop until the timer fires.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(std::chrono::ceil<std::chrono::milliseconds>(duration));
        // Events handled in this loop can run other code of the window before the wait ends, so
        // callers on this thread must expect re-entry.
        loop.exec();
        return;
    }
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::ceil<std::chrono::steady_clock::duration>(duration));
}

QString FormatHardwareVersion(std::uint8_t v) { return PadLeft(true, 3, QLatin1Char('0'), QString::number(v)); }

QString FormatFirmwareVersion(std::uint8_t v)
{
    return QString::number(v / 10) + QLatin1Char('.') + QString::number(v % 10);
}

// A month is 2628000 s, a twelfth of 365 days. Up to one month only days are given, from 1 (even
// for 0 s) to 31.
LifeTime SplitLifeTime(std::uint32_t seconds)
{
    constexpr std::uint64_t kMonth = 2628000, kDay = 86400;
    const std::uint64_t s = seconds;
    LifeTime lt{0, 0};
    if (s <= kMonth) {
        lt.Days = s <= kDay ? 1 : std::uint32_t(s / kDay + 1);
        return lt;
    }
    // Adding a day less one second rounds the last day before a full month up to it: 5169601 s
    // gives 2 months 0 days, 5169600 s gives 1 month 30 days. The sum can exceed 32 bits.
    std::uint64_t months = (s + 86399) / kMonth;
    if (months > 24) months = 24;
    const std::uint64_t m = months * kMonth;
    // After that rounding m can lie beyond s, where the unsigned difference would wrap.
    std::uint64_t days = s <= m ? 0 : (s - m) / kDay + 1;
    // Takes effect only when the months were cut to 24; otherwise the remainder comes to at most
    // 30 days.
    if (days > 30) days = 30;
    lt.Months = std::uint32_t(months);
    lt.Days = std::uint32_t(days);
    return lt;
}

QString FormatLifeTime(std::uint32_t seconds)
{
    const LifeTime lt = SplitLifeTime(seconds);
    const QString days = QString::number(lt.Days) + QLatin1Char(' ') + MessageText(2);
    if (lt.Months > 0) return QString::number(lt.Months) + QLatin1Char(' ') + MessageText(1) + QLatin1Char(' ') + days;
    return days;
}

// Zero and negative input give 0:00:00. Hours are not wrapped at a day: 90000 s gives 25:00:00.
QString FormatDuration(std::int32_t seconds)
{
    std::int32_t h = 0, m = 0, s = 0;
    if (seconds > 0) {
        h = seconds / 3600;
        m = (seconds % 3600) / 60;
        s = seconds % 60;
    }
    return QString::number(h) + QLatin1Char(':') + PadLeft(true, 2, QLatin1Char('0'), QString::number(m)) +
           QLatin1Char(':') + PadLeft(true, 2, QLatin1Char('0'), QString::number(s));
}

QString EscapeControlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Besides the ASCII controls this takes in DEL, the C1 range and the Unicode line and
        // paragraph separators, which can also break a line.
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
        if (!control) {
            out += c;
        } else if (u == '\t') {
            out += QLatin1String("\\t");
        } else if (u == '\n') {
            out += QLatin1String("\\n");
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else if (u <= 0xFF) {
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

