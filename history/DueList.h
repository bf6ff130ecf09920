#pragma once
// The list a service shop works through: every detector of the history whose
// calibration or bump test is due within a number of days or overdue, from
// the newest record that holds what the detector said of itself, with the
// results of its last calibration and bump test.
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "DueDates.h"
#include "HistoryReader.h"

// The due dates a record's snapshot gives: identity, settings and sensor
// page as the detector held them when the record ended (the pages read after
// the operation when it has them), classified against now. A sensor page
// read after the identity block is placed on the life counter by the time
// the operation took. Both NotSet when the record lacks a part.
DueDates DueDatesOfRecord(const HistoryRecord& record, const QDateTime& now, int soonDays);

struct LastResult {
    QDateTime time;  // UTC
    bool passed = false;
};

struct DueEntry {
    QString serialNumber;
    DueDates due;
    QDateTime recordTime;  // of the record the dates come from, UTC
    std::optional<LastResult> calibration;
    std::optional<LastResult> bumpTest;
};

constexpr int kDefaultDueWithinDays = 14;
constexpr int kMaxDueWithinDays = 3650;

// Detectors by serial number whose calibration or bump test is overdue or
// due within withinDays of now. error receives why the history could not be
// read (the list is then empty).
std::vector<DueEntry> DueList(HistoryReader& reader, const QDateTime& now, int withinDays, QString* error = nullptr);
