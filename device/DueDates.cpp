/*
 * Turns counter stamps into due dates and those into display text. ComputeDueDates takes the
 * stamps and intervals from the page image and hands each pair to ComputeDue, which fills a
 * DueDate. The text functions work from that result alone: CalibrationDueLine and BumpDueLine go
 * through DueLine to DueValueText, which joins date and status. Words are fetched by number
 * through the caller's function.
 */
#include "DueDates.h"

namespace {

constexpr int kTextCalibrationDue = 553;
constexpr int kTextBumpDue = 554;
constexpr int kTextOverdue = 555;
constexpr int kTextDueSoon = 556;
constexpr int kTextNoInterval = 557;
constexpr int kTextNeverDone = 558;

QString DueLine(int title, const DueDate& due, const std::function<QString(int)>& text)
{
    return text(title) + QStringLiteral(": ") + DueValueText(due, text);
}

}  // namespace

DueDate ComputeDue(std::uint32_t stamp, std::uint32_t lifeCounter, std::uint32_t stampLimit,
                   std::int64_t intervalSeconds, const QDateTime& readAt, const QDateTime& now, int soonDays)
{
    DueDate d;
    if (stamp > stampLimit) {
        d.never = true;
    } else if (stamp > lifeCounter) {
        // The counter runs down, so the larger stamp is the older one: stamp 5000 and counter 1400
        // give 3600 seconds before readAt. The difference is widened before it is negated, since
        // an unsigned value would wrap.
        d.last = readAt.toLocalTime().addSecs(-std::int64_t(stamp - lifeCounter));
    }
    // Tested before never, so a detector without an interval is not reported as overdue; never
    // keeps its value.
    if (intervalSeconds <= 0) {
        d.status = DueStatus::NotSet;
        return d;
    }
    if (d.never) {
        d.status = DueStatus::Overdue;
        return d;
    }
    if (!d.last.isValid()) {
        d.status = DueStatus::Unknown;
        return d;
    }
    d.due = d.last.addSecs(intervalSeconds);
    const QDateTime at = now.toLocalTime();
    // Both limits are inclusive: due exactly now is overdue, due exactly soonDays ahead is soon.
    if (d.due <= at)
        d.status = DueStatus::Overdue;
    else if (d.due <= at.addDays(soonDays))
        d.status = DueStatus::Soon;
    else
        d.status = DueStatus::Fine;
    return d;
}

DueDates ComputeDueDates(std::uint32_t lifeCounter, const PageImage& pages, const QDateTime& readAt,
                         const QDateTime& now, int soonDays)
{
    const std::uint32_t limit = StampLimit(pages.Settings.ModelFlags);
    const SensorPage& s = pages.Sensor;
    DueDates dates;
    dates.calibration = ComputeDue(s.LastCalStamp, lifeCounter, limit, s.CalInterval, readAt, now, soonDays);
    // Days to seconds in 64 bits: 30 days become 2592000.
    dates.bump = ComputeDue(s.LastBumpStamp, lifeCounter, limit, std::int64_t(s.BumpInterval) * 86400, readAt, now,
                            soonDays);
    return dates;
}

QString DueDateText(const DueDate& due, const std::function<QString(int)>& text)
{
    if (due.status == DueStatus::NotSet)
        return text(kTextNoInterval);
    if (due.never)
        return text(kTextNeverDone);
    if (!due.due.isValid())
        return QStringLiteral("???");
    return due.due.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString DueStatusText(const DueDate& due, const std::function<QString(int)>& text)
{
    switch (due.status) {
    case DueStatus::Overdue: return text(kTextOverdue);
    case DueStatus::Soon: return text(kTextDueSoon);
    // Fine, Unknown and NotSet give no word, so DueValueText adds no brackets.
    default: return {};
    }
}

QString DueValueText(const DueDate& due, const std::function<QString(int)>& text)
{
    QString shown = DueDateText(due, text);
    const QString status = DueStatusText(due, text);
    if (!status.isEmpty())
        shown += QStringLiteral(" (") + status + QLatin1Char(')');
    return shown;
}

QString CalibrationDueLine(const DueDate& due, const std::function<QString(int)>& text)
{
    return DueLine(kTextCalibrationDue, due, text);
}

QString BumpDueLine(const DueDate& due, const std::function<QString(int)>& text)
{
    return DueLine(kTextBumpDue, due, text);
}
