/*
 * Works out which detectors in a history have a calibration or bump test due. The newest record
 * with a snapshot gives a detector's dates, and one with nothing due is dropped before its older
 * records are read. For the rest, a second query looks back for the last calibration and bump
 * test. The reader supplies all records, so the same code serves any HistoryReader.
 */
#include "DueList.h"

#include <algorithm>

#include "CalibrationRecord.h"

namespace {

// How many of a detector's records are looked through for its last
// calibration and bump test.
constexpr int kResultSearchDepth = 500;

template <typename T>
std::optional<T> Newer(const std::optional<T>& after, const std::optional<T>& before)
{
    return after ? after : before;
}

}  // namespace

DueDates DueDatesOfRecord(const HistoryRecord& record, const QDateTime& now, int soonDays)
{
    // Kept apart from info because the correction below applies only when the identity block comes
    // from before the operation and the sensor page from after it.
    const std::optional<DeviceInfo> afterInfo = record.after.deviceInfo();
    std::optional<DeviceInfo> info = Newer(afterInfo, record.before.deviceInfo());
    const std::optional<SettingsPage> settings = Newer(record.after.settingsPage(), record.before.settingsPage());
    const std::optional<SensorPage> afterSensor = record.after.sensorPage();
    const std::optional<SensorPage> sensor = Newer(afterSensor, record.before.sensorPage());
    if (!info || !settings || !sensor)
        return {};
    // The identity block was read before the operation and its pages after
    // it: the life counter has run down by the operation's time meanwhile.
    if (afterSensor && !afterInfo && record.started.isValid() && record.started < record.time) {
        const qint64 seconds = record.started.secsTo(record.time);
        // With a counter of 1000 and an operation of 90 seconds this gives 910. The counter is
        // unsigned, so one of 40 is held at 0 instead of wrapping round to a huge value.
        info->LifeCounter = info->LifeCounter > seconds ? std::uint32_t(info->LifeCounter - seconds) : 0u;
    }
    return ComputeDueDates(info->LifeCounter, PageImage{*settings, *sensor}, record.time, now, soonDays);
}

std::vector<DueEntry> DueList(HistoryReader& reader, const QDateTime& now, int withinDays, QString* error)
{
    std::vector<DueEntry> list;
    const std::vector<HistoryRecord> newest = reader.newestPerDetector(true, error);
    if (error && !error->isEmpty())
        return list;
    for (const HistoryRecord& r : newest) {
        DueEntry e;
        e.serialNumber = r.detector.serialNumber;
        e.due = DueDatesOfRecord(r, now, withinDays);
        e.recordTime = r.time;
        if (!e.due.calibration.isDue() && !e.due.bump.isDue())
            continue;
        for (const HistoryRecord& past : reader.list(e.serialNumber, kResultSearchDepth, error)) {
            // Records come newest first, so the first match is the latest one and later matches
            // are ignored. A failed calibration counts too, with passed false.
            if (!e.calibration)
                if (const auto d = CalibrationOf(past))
                    e.calibration = LastResult{past.time, d->passed};
            if (!e.bumpTest)
                if (const auto d = BumpTestOf(past))
                    e.bumpTest = LastResult{past.time, d->passed};
            if (e.calibration && e.bumpTest)
                break;
        }
        // A failed read discards the entries gathered so far, so the caller does not take a
        // partial list for a complete one.
        if (error && !error->isEmpty())
            return {};
        list.push_back(std::move(e));
    }
    std::sort(list.begin(), list.end(),
              [](const DueEntry& a, const DueEntry& b) { return a.serialNumber < b.serialNumber; });
    return list;
}
