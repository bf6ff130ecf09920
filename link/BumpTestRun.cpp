/*
 * Runs the BumpTest machine against a connected detector. After the sensor page has been read,
 * each turn of the loop makes one pass of LoggerReadings, feeds its outcome to the machine, lets
 * Advance act on the time and publishes the view. The loop ends on an outcome, a cancel or a fatal
 * link result.
 */
#include "BumpTestRun.h"

#include <algorithm>
#include <type_traits>

static_assert(std::is_same_v<LoggerClock::TimePoint, BumpTest::TimePoint>, "the bump test runs on the logger's time");

BumpTestRun RunBumpTest(TComSGD& link, OperationContext& ctx, const BumpTestSettings& settings, LoggerClock& clock,
                        const std::function<QString(int)>& text)
{
    BumpTestRun run;
    run.linkResult = link.ReadSensorPage(run.page);
    if (run.linkResult != LR::Success)
        return run;
    run.pageRead = true;

    BumpTest test(MakeBumpTestSetup(run.page, settings), text);
    BumpTestView shown;
    bool published = false;
    // Sends a view only when it differs from the last one sent; the flag lets the first one out
    // even if it equals a default BumpTestView.
    auto publish = [&] {
        const BumpTestView& v = test.view();
        if (published && v == shown)
            return;
        published = true;
        shown = v;
        ctx.PostSample(QVariant::fromValue(shown));
        ctx.ReportProgress(shown.elapsed, shown.limit, shown.instruction);
    };

    const LoggerClock::TimePoint start = clock.Now();
    test.Begin(start);
    publish();
    LoggerReadings readings(start, LR::Success);
    bool cancelled = false;
    while (!test.done()) {
        if (ctx.Cancelled()) {
            cancelled = true;
            test.Cancel(clock.Now());
            break;
        }
        if (IsFatalLoggerResult(readings.lastResult())) {
            test.LinkLost(clock.Now());
            break;
        }
        // The gas channel only: the battery and temperature do not matter here.
        switch (readings.Run(link, clock, false, false)) {
        case LoggerReadings::Pass::Read:
            test.OnReading(readings.reading().sensor, clock.Now());
            break;
        case LoggerReadings::Pass::ReadFailed:
            test.OnReadFailed();
            break;
        default:
            break;
        }
        const LoggerClock::TimePoint limit = test.Advance(clock.Now());
        publish();
        if (test.done() || readings.readNow())
            continue;
        // Wakes for whichever comes first: with the next reading due in 800 ms and the limit in
        // 300 ms, it waits 300 ms.
        clock.WaitUntil(ctx, std::min(readings.nextRead(), limit));
    }
    // Cancel and LinkLost leave the loop before its own publish, so their final view goes out
    // here; an unchanged view is not sent twice.
    publish();
    run.result = test.result();
    // A cancel ends the connection as its last exchange left it.
    run.linkResult = cancelled ? LinkResult(LR::Cancelled) : readings.lastResult();
    return run;
}
