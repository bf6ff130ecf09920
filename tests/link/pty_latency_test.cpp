// The link behind a bridge and an infrared link that delay every reply: the
// product's sequences against the simulated detector with a round-trip
// latency up to half the reply time-out, and replies that are late or stray.
// Every exchange must succeed at the first try: a retry that happens to
// succeed would hide a reply credited to the wrong request.
#include <gtest/gtest.h>

#include <string>

#include <QStringList>

#include "ConnectionGuard.h"
#include "FirmwareFixture.h"
#include "FirmwareUpgrade.h"
#include "GasLogger.h"
#include "LogDownloads.h"
#include "LoggerReadings.h"
#include "Sequences.h"
#include "SimOnBridge.h"

namespace {

enum class Operation { ReadDevice, WriteDevice, EventLog, StatusLog, Eeprom, Firmware, GasLogger };

const char* Name(Operation op)
{
    switch (op) {
    case Operation::ReadDevice: return "ReadDevice";
    case Operation::WriteDevice: return "WriteDevice";
    case Operation::EventLog: return "EventLog";
    case Operation::StatusLog: return "StatusLog";
    case Operation::Eeprom: return "Eeprom";
    case Operation::Firmware: return "Firmware";
    case Operation::GasLogger: return "GasLogger";
    }
    return "?";
}

QByteArray Bytes(const void* p, int n)
{
    return QByteArray(static_cast<const char*>(p), n);
}

// A detector on the one bridge port, reached through Connect; every reply the
// link classified is kept.
struct Line : SimOnBridge {
    QStringList replies;

    explicit Line(const SimDetector::Options& o) : SimOnBridge(o)
    {
        link.OnTrace = [this](TComSGD*, const QString& text, const QDateTime&) {
            if (text.startsWith(QStringLiteral("[READ] ")))
                replies << text;
        };
    }
    // The replies that were not a plain acknowledgement or the data asked
    // for, one a line.
    std::string failedReplies() const
    {
        QStringList failed;
        for (const QString& r : replies)
            if (!r.startsWith(QStringLiteral("[READ] ACK:")) && !r.startsWith(QStringLiteral("[READ] DATA:")))
                failed << r.left(80);
        return failed.join(QLatin1Char('\n')).toStdString();
    }
};

SimDetector::Options WithLatency(int ms, bool pacing)
{
    SimDetector::Options o;
    o.pacing = pacing;
    o.latencyMs = ms;
    return o;
}

using LatencyCase = std::tuple<Operation, int>;

class LatencyTable : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(LatencyTable, OperationRunsAsWithoutLatency)
{
    const auto [op, latency] = GetParam();
    // The long transfer runs unpaced; the others at the line rate.
    Line line(WithLatency(latency, op != Operation::Firmware));
    TComSGD& link = line.link;
    SimDetector& sim = line.sim;
    DirectOperationContext ctx;
    const SimState before = sim.state();

    auto inConnection = [&](const std::function<LinkResult(TComSGD&)>& steps) {
        return RunDeviceOperation(link, Operations::ReadDevice, steps);
    };
    switch (op) {
    case Operation::ReadDevice: {
        DeviceInfo info{};
        SettingsPage settings{};
        SensorPage sensor{};
        ASSERT_EQ(inConnection([&](TComSGD& l) {
                      LinkResult r = IdentifyDevice(l, info);
                      return r ? r : ReadPagesWithRetries(l, settings, sensor);
                  }),
                  0);
        EXPECT_EQ(Bytes(&info, 18), Bytes(&before.info, 18));
        EXPECT_EQ(EncodeSettingsPage(settings), before.settingsWire);
        EXPECT_EQ(EncodeSensorPage(sensor), before.sensorWire);
        break;
    }
    case Operation::WriteDevice: {
        PageImage image{};
        image.Settings = SettingsPageFromWire(before.settingsWire);
        image.Sensor = SensorPageFromWire(before.sensorWire);
        std::memcpy(image.Settings.UserId, "LATE01", 6);
        image.Sensor.HighAlarm = 432;
        ASSERT_EQ(inConnection([&](TComSGD& l) {
                      DeviceInfo info{};
                      LinkResult r = IdentifyDevice(l, info);
                      return r ? r : WritePagesWithRetries(l, image, 1);
                  }),
                  0);
        const SimState after = sim.state();
        EXPECT_EQ(Bytes(&after.settingsWire[1], 6), QByteArray("LATE01"));
        EXPECT_EQ(SensorPageFromWire(after.sensorWire).HighAlarm, 432);
        break;
    }
    case Operation::EventLog:
    case Operation::StatusLog: {
        const bool events = op == Operation::EventLog;
        LogDownload d;
        ASSERT_EQ(inConnection([&](TComSGD& l) {
                      return DownloadLog(l, ctx, events ? LogKind::Event : LogKind::Status, d);
                  }),
                  0);
        const QByteArray& log = events ? before.eventLog : before.statusLog;
        EXPECT_EQ(Bytes(d.image.Data, int(log.size())), log);
        break;
    }
    case Operation::Eeprom: {
        EepromRead e;
        ASSERT_EQ(inConnection([&](TComSGD& l) { return ReadEeprom(l, ctx, e); }), 0);
        EXPECT_EQ(e.image, Bytes(before.eeprom.data(), int(before.eeprom.size())));
        break;
    }
    case Operation::Firmware: {
        const QByteArray image = TestImage{}.bytes();
        ASSERT_EQ(CheckFirmwareCompatibility(link, ctx, image), 0);
        ASSERT_EQ(RunFirmwareTransfer(link, ctx, image), 0);
        EXPECT_TRUE(sim.state().lastUpgradeOk);
        EXPECT_EQ(sim.state().firmware, image);
        break;
    }
    case Operation::GasLogger: {
        LoggerStartData start;
        ASSERT_EQ(ReadLoggerStart(link, ctx, start), 0);
        const FirstReadings run = RunLoggerReadings(link, ctx, start, 4);
        EXPECT_EQ(run.end.lastResult, 0);
        ASSERT_EQ(run.readings.size(), 4u);
        for (const GasReading& r : run.readings) {
            EXPECT_EQ(Bytes(&r.sensor, 6), Bytes(&before.channels[0], 6));
            EXPECT_EQ(Bytes(&r.battery, 6), Bytes(&before.channels[2], 6));
        }
        break;
    }
    }
    EXPECT_EQ(line.failedReplies(), "");
    // Every connection ended with the sign-off, which the detector received.
    EXPECT_GE(sim.counters().signOffs, 1);
    EXPECT_EQ(sim.counters().checkErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(Sequences, LatencyTable,
                         ::testing::Combine(::testing::Values(Operation::ReadDevice, Operation::WriteDevice,
                                                              Operation::EventLog, Operation::StatusLog,
                                                              Operation::Eeprom, Operation::Firmware,
                                                              Operation::GasLogger),
                                            ::testing::Values(0, 15, 30, 50)),
                         [](const auto& info) {
                             return std::string(Name(std::get<0>(info.param))) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "ms";
                         });

// With latency, the frames sent while the wake-up's answer was on its way are
// answered too; the next request must get its own reply, whatever it expects.
TEST(Latency, WakeFramesInFlightAreAnsweredBeforeTheFirstCommand)
{
    for (const bool statusFirst : {true, false}) {
        SCOPED_TRACE(statusFirst ? "status reply first" : "data reply first");
        Line line(WithLatency(30, true));
        ASSERT_EQ(line.link.Connect(RememberedPort, 5.0f), 0);
        // Many more wake frames reached the detector than it needed.
        EXPECT_GT(line.sim.counters().wakeFrames, line.sim.options().wakeFramesNeeded + 10);
        if (statusFirst) {
            EXPECT_EQ(line.link.SendCommand(Cmd::SelectEeprom, 0, Reply::StatusLength, 0.1f), 0);
        } else {
            DeviceInfo info{};
            EXPECT_EQ(line.link.ReadDeviceInfo(info), 0);
        }
        SettingsPage page{};
        EXPECT_EQ(line.link.ReadSettingsPage(page), 0);
        line.link.Disconnect(0);
        EXPECT_EQ(line.failedReplies(), "");
    }
}

// A detector that holds every reply a while before it answers (a serialising
// delay, not a delay line) answers the wake frames behind the first one late,
// one after another.
TEST(Latency, SlowDetectorStillReads)
{
    for (const int delay : {4, 10}) {
        SCOPED_TRACE(delay);
        Line line(WithLatency(0, true));
        line.faults([delay](SimFaults& f) { f.replyDelayMs = delay; });
        DeviceInfo info{};
        SettingsPage settings{};
        SensorPage sensor{};
        EXPECT_EQ(RunDeviceOperation(line.link, Operations::ReadDevice,
                                  [&](TComSGD& l) {
                                      LinkResult r = IdentifyDevice(l, info);
                                      return r ? r : ReadPagesWithRetries(l, settings, sensor);
                                  }),
                  0);
        EXPECT_EQ(line.failedReplies(), "");
    }
}

// The reply of a request that timed out arrives after its time-out: it must
// not be taken for the reply of the next request, whether that expects a
// status pair or data.
TEST(Latency, LateReplyOfATimedOutExchangeIsNotCreditedToTheNext)
{
    for (const int latency : {0, 30}) {
        SCOPED_TRACE(latency);
        Line line(WithLatency(latency, false));
        ASSERT_EQ(line.link.Connect(RememberedPort, 5.0f), 0);
        // The identity's reply leaves 10 ms after its time-out.
        line.faults([](SimFaults& f) { f.commandDelayMs[Cmd::ReadDeviceInfo] = 110; });
        DeviceInfo info{};
        EXPECT_EQ(line.link.ReadDeviceInfo(info), 162);
        line.faults([](SimFaults&) {});
        SettingsPage page{};
        EXPECT_EQ(line.link.ReadSettingsPage(page), 0);
        EXPECT_EQ(EncodeSettingsPage(page), line.sim.state().settingsWire);

        // The same before a data request: the late block is not the next one.
        line.faults([](SimFaults& f) { f.commandDelayMs[Cmd::ReadBlock] = 110; });
        EXPECT_EQ(line.link.ReadSettingsPage(page), 162);
        line.faults([](SimFaults&) {});
        EXPECT_EQ(line.link.ReadDeviceInfo(info), 0);
        const DeviceInfo simInfo = line.sim.state().info;
        EXPECT_EQ(Bytes(&info, 18), Bytes(&simInfo, 18));
        line.link.Disconnect(0);
    }
}

}  // namespace
