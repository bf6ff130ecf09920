#pragma once
// Two snapshots of a detector compared field by field, with the names,
// units and words that lumaro-cli's read shows: what lumaro-cli diff and
// restore print and what the History window lists. A snapshot's stamps are
// shown against its own identity block and the time it was taken.
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "GlobalUtils.h"
#include "HistoryRecord.h"

struct SnapshotDiffRow {
    QString record;  // "DeviceInfo", "SettingsPage" or "SensorPage"
    QString field;   // the field's name; "bytes 16-19" for bytes that no field names
    QString unit;    // the unit of both values; empty when each carries its own words
    QString before;  // as the first snapshot holds it
    QString after;   // as the second holds it

    bool operator==(const SnapshotDiffRow&) const = default;
};

enum class SnapshotDiffScope {
    Everything,  // every byte of the three records
    Restored,    // the bytes a restore writes back (RestoredBytes)
};

// One side of a comparison: a snapshot and when it was taken (the moment
// its stamps are dated from).
struct SnapshotAt {
    HistorySnapshot snapshot;
    QDateTime time;
};

// The rows in which the two differ, in record and field order. A part that
// only one of the two holds is left out. The texts come from the
// MessageTable and SensorTypes, so both are loaded first.
std::vector<SnapshotDiffRow> DiffSnapshots(const SnapshotAt& before, const SnapshotAt& after,
                                           SnapshotDiffScope scope = SnapshotDiffScope::Everything);

// Both pages of a snapshot as a page image; nullopt unless it holds both.
std::optional<PageImage> SnapshotPages(const HistorySnapshot& snapshot);
// The clock its stamps count against: the identity block's LifeCounter, or
// without one the settings page's LifeRemaining.
std::uint32_t SnapshotClock(const HistorySnapshot& snapshot);
