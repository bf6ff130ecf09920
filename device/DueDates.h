#pragma once
// When a detector's calibration and bump test are due, from the stamps and
// intervals it holds: the time since the last one is its stamp minus the
// identity's LifeCounter (both taken when the detector was read), the next is
// due one interval after it. A stamp above StampLimit means never done (the
// settings view shows "---"): due at once. A stamp not above LifeCounter
// cannot be placed in time ("???"): unknown. An interval of 0 sets no due
// date. Dates are local time.
#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QString>

#include "GlobalUtils.h"

// How long the detector waits for its next calibration or bump test.
enum class DueStatus {
    NotSet,   // no interval set: nothing is due
    Unknown,  // the stamp cannot be placed in time
    Overdue,  // the due time has passed, or it was never done (red)
    Soon,     // due within the warning window (amber)
    Fine,
};

struct DueDate {
    DueStatus status = DueStatus::NotSet;
    bool never = false;  // the stamp says it was never done
    QDateTime last;      // when it was last done; invalid when never or unknown
    QDateTime due;       // when it is next due; invalid unless last and the interval are known

    bool isDue() const { return status == DueStatus::Overdue || status == DueStatus::Soon; }
};

constexpr int kDueSoonDays = 7;

// One due date. readAt is when the detector was read (stamp and LifeCounter
// are of that moment); now is what the date is classified against (the same
// for a detector read just now, later for a record); soonDays is the width of
// the warning window.
DueDate ComputeDue(std::uint32_t stamp, std::uint32_t lifeCounter, std::uint32_t stampLimit,
                   std::int64_t intervalSeconds, const QDateTime& readAt, const QDateTime& now,
                   int soonDays = kDueSoonDays);

struct DueDates {
    DueDate calibration;
    DueDate bump;
};
// Both due dates of a detector read at readAt: calibration from LastCalStamp
// and CalInterval (seconds), the bump test from LastBumpStamp and
// BumpInterval (days); the stamp limit from the settings page's ModelFlags.
DueDates ComputeDueDates(std::uint32_t lifeCounter, const PageImage& pages, const QDateTime& readAt,
                         const QDateTime& now, int soonDays = kDueSoonDays);

// "2025-03-14" (local), "Never done", "???" or "No interval set".
QString DueDateText(const DueDate& due, const std::function<QString(int)>& text);
// "Overdue", "Due soon" or empty.
QString DueStatusText(const DueDate& due, const std::function<QString(int)>& text);
// The date and, when due, the word for it: "2025-03-14 (Overdue)".
QString DueValueText(const DueDate& due, const std::function<QString(int)>& text);
// A line for the window and the command line: "Calibration due: 2025-03-14
// (Overdue)", "Bump test due: Never done (Overdue)".
QString CalibrationDueLine(const DueDate& due, const std::function<QString(int)>& text);
QString BumpDueLine(const DueDate& due, const std::function<QString(int)>& text);
