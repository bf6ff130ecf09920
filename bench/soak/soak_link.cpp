// The link against the simulated detector with its fault plan, over a
// pseudo-terminal through the real serial code: exchanges with damaged reply
// bytes (every accepted reply checked against what the detector holds, every
// write against what it stored), firmware transfers with damaged bytes,
// every operation under a round-trip latency of 0 to 50 ms, and replies that
// arrive after their time-out.
#include <cstring>
#include <random>

#include <QCoreApplication>

#include "ConnectionGuard.h"
#include "FirmwareFixture.h"
#include "FirmwareUpgrade.h"
#include "GasLogger.h"
#include "LogDownloads.h"
#include "LoggerReadings.h"
#include "Sequences.h"
#include "SimDetector.h"
#include "SoakSupport.h"
#include "USBtoUART.h"

namespace {

using soak::Tally;

QByteArray Bytes(const void* p, int n) { return QByteArray(static_cast<const char*>(p), n); }

SimDetector::Options Sim(std::uint32_t seed, bool pacing = false, int latencyMs = 0)
{
    SimDetector::Options o;
    o.pacing = pacing;
    o.seed = seed;
    o.latencyMs = latencyMs;
    o.idleSeconds = 600;
    return o;
}

// The detector as the one bridge port, as --port names it.
void OnlyPort(const SimDetector& sim)
{
    UseOnlyBridgePort(sim.slavePath());
    RememberedPort = 0;
}

// Counts the exchanges of a link and the replies it did not take as they
// came (anything but an acknowledgement or the data asked for).
struct ExchangeCounter {
    long long exchanges = 0;
    long long refused = 0;
    void attach(TComSGD& link)
    {
        link.OnTrace = [this](TComSGD*, const QString& text, const QDateTime&) {
            if (text.startsWith(QLatin1String("[SEND] ")))
                ++exchanges;
            else if (text.startsWith(QLatin1String("[READ] ")) && !text.startsWith(QLatin1String("[READ] ACK:")) &&
                     !text.startsWith(QLatin1String("[READ] DATA:")) && !text.startsWith(QLatin1String("[READ] WRONGACK:")))
                ++refused;
        };
    }
};

// --- damaged reply bytes -------------------------------------------------

// The identity as the detector sent it: its life counter counts down by the
// second, so it lies between the values before and after the read.
bool SameIdentity(const DeviceInfo& read, const DeviceInfo& before, const DeviceInfo& after)
{
    DeviceInfo a = read;
    DeviceInfo b = before;
    a.LifeCounter = b.LifeCounter = 0;
    return Bytes(&a, sizeof a) == Bytes(&b, sizeof b) && read.LifeCounter <= before.LifeCounter &&
           read.LifeCounter >= after.LifeCounter;
}

// A page image with a new user ID and alarm levels.
PageImage Changed(const SimState& s, std::mt19937& rng)
{
    PageImage image{};
    image.Settings = SettingsPageFromWire(s.settingsWire);
    image.Sensor = SensorPageFromWire(s.sensorWire);
    for (char& c : image.Settings.UserId)
        c = char('A' + rng() % 26);
    image.Sensor.LowAlarm = std::int16_t(10 + rng() % 200);
    image.Sensor.HighAlarm = std::int16_t(image.Sensor.LowAlarm + 1 + rng() % 200);
    return image;
}

Tally GarbledExchanges(long long count, std::uint32_t seed)
{
    Tally t;
    SimDetector sim(Sim(seed));
    OnlyPort(sim);
    TComSGD link;
    ExchangeCounter counter;
    counter.attach(link);
    SimFaults faults;
    faults.garbleRate = 0.01;
    faults.nakCommands = {Cmd::TestOutput};  // a refusal that must never read as an acknowledgement
    sim.setFaults(faults);
    std::mt19937 rng(seed);
    bool connected = false;
    int silentInARow = 0;
    auto corrupt = [&](const char* what) {
        ++t["corrupt_accepted"];
        ++t[std::string("corrupt_accepted_") + what];
    };
    while (counter.exchanges < count) {
        if (!connected) {
            connected = link.Connect(RememberedPort, 5.0f) == 0;
            if (!connected) {
                ++t["connect_failures"];
                link.ClosePort();
                continue;
            }
        }
        const SimState truth = sim.state();
        LinkResult r = 0;
        switch (rng() % 8) {
        case 0: {
            DeviceInfo info{};
            r = link.ReadDeviceInfo(info);
            if (r == 0 && !SameIdentity(info, truth.info, sim.state().info))
                corrupt("identity");
            break;
        }
        case 1: {
            SettingsPage page{};
            r = link.ReadSettingsPage(page);
            if (r == 0 && EncodeSettingsPage(page) != truth.settingsWire)
                corrupt("page");
            break;
        }
        case 2: {
            SensorPage page{};
            r = link.ReadSensorPage(page);
            if (r == 0 && EncodeSensorPage(page) != truth.sensorWire)
                corrupt("page");
            break;
        }
        case 3: {
            const std::uint8_t channel = std::uint8_t(rng() % 3);
            SensorValue v{};
            r = link.ReadSensorValue(v, channel);
            if (r == 0 && Bytes(&v, sizeof v) != Bytes(&truth.channels[channel], sizeof v))
                corrupt("value");
            break;
        }
        case 4: {
            const bool events = rng() % 2;
            LogImage image{};
            const QByteArray& log = events ? truth.eventLog : truth.statusLog;
            r = link.ReadLog(events ? Cmd::SelectEventLog : Cmd::SelectStatusLog, image, std::int32_t(log.size()));
            if (r == 0 && Bytes(image.Data, int(log.size())) != log)
                corrupt("log");
            break;
        }
        case 5:
        case 6: {
            const PageImage image = Changed(truth, rng);
            r = WritePagesWithRetries(link, image, 0);
            if (r == 0) {
                ++t["writes_reported_done"];
                const SimState after = sim.state();
                const WriteExtent extent = WriteExtentForMode(0);
                const WirePage settings = EncodeSettingsPage(image.Settings);
                const WirePage sensor = EncodeSensorPage(image.Sensor);
                if (std::memcmp(after.settingsWire.data(), settings.data(), extent.settingsBytes) != 0 ||
                    std::memcmp(after.sensorWire.data(), sensor.data(), extent.sensorBytes) != 0)
                    ++t["pages_wrong_after_write"];
            } else {
                ++t["writes_failed"];
            }
            break;
        }
        case 7:
            r = link.TestOutput(0);
            if (r == 0)
                corrupt("refusal");
            else if (r == LR::Nak)
                r = 0;
            break;
        }
        ++t["operations"];
        if (r != 0)
            ++t["operations_failed"];
        // A detector that no longer answers is woken again.
        silentInARow = r == LR::NoResponse ? silentInARow + 1 : 0;
        if (silentInARow >= 3) {
            link.Disconnect(r);
            connected = false;
            silentInARow = 0;
            ++t["reconnects"];
        }
    }
    if (connected)
        link.Disconnect(0);
    const SimCounters c = sim.counters();
    t["exchanges"] = counter.exchanges;
    t["replies_refused"] = counter.refused;
    t["bytes_garbled"] = c.bytesGarbled;
    return t;
}

// --- firmware transfers with damaged bytes --------------------------------

Tally GarbledFirmware(long long count, std::uint32_t seed)
{
    Tally t;
    std::mt19937 rng(seed);
    for (long long i = 0; i < count; ++i) {
        SimDetector sim(Sim(seed * 7919u + std::uint32_t(i)));
        OnlyPort(sim);
        TComSGD link;
        SimFaults faults;
        faults.garbleRate = 0.02;
        // The transfer is what is measured: the identity and the backup of
        // the pages read before it go through a clean line (at 2 % a page
        // is rarely read twice alike, and a backup that cannot be read stops
        // the upgrade before anything is sent).
        faults.lineFaultsFromCommand = Cmd::BeginFirmwareUpgrade;
        sim.setFaults(faults);
        TestImage made;
        made.seed = int(rng() % 100000);
        const QByteArray image = made.bytes();
        DirectOperationContext ctx;
        const LinkResult r = RunFirmwareTransfer(link, ctx, image);
        ++t["transfers"];
        const SimState s = sim.state();
        if (r == 0) {
            ++t["transfers_succeeded"];
            if (!s.lastUpgradeOk || s.firmware != image)
                ++t["success_with_wrong_image"];
        } else {
            ++t["transfers_failed"];
        }
        t["bytes_garbled"] += sim.counters().bytesGarbled;
    }
    return t;
}

// --- every operation under latency ----------------------------------------

enum class Operation { ReadDevice, WriteDevice, EventLog, StatusLog, Eeprom, Firmware, GasLogger, Count };

// Runs op once against a detector whose replies reach the link latencyMs
// late; true when it succeeded with the detector's own data.
bool RunUnderLatency(Operation op, int latencyMs, std::uint32_t seed, long long& refused)
{
    // The long transfer runs unpaced; the others at the line rate.
    SimDetector sim(Sim(seed, op != Operation::Firmware, latencyMs));
    OnlyPort(sim);
    TComSGD link;
    ExchangeCounter counter;
    counter.attach(link);
    DirectOperationContext ctx;
    const SimState before = sim.state();
    bool ok = false;
    auto inConnection = [&](const std::function<LinkResult(TComSGD&)>& steps) {
        return RunDeviceOperation(link, Operations::ReadDevice, steps);
    };
    switch (op) {
    case Operation::ReadDevice: {
        DeviceInfo info{};
        SettingsPage settings{};
        SensorPage sensor{};
        ok = inConnection([&](TComSGD& l) {
                 LinkResult r = IdentifyDevice(l, info);
                 return r ? r : ReadPagesWithRetries(l, settings, sensor);
             }) == 0 &&
             SameIdentity(info, before.info, sim.state().info) &&
             EncodeSettingsPage(settings) == before.settingsWire && EncodeSensorPage(sensor) == before.sensorWire;
        break;
    }
    case Operation::WriteDevice: {
        std::mt19937 rng(seed);
        const PageImage image = Changed(before, rng);
        ok = inConnection([&](TComSGD& l) {
                 DeviceInfo info{};
                 LinkResult r = IdentifyDevice(l, info);
                 return r ? r : WritePagesWithRetries(l, image, 0);
             }) == 0;
        const SimState after = sim.state();
        const WriteExtent extent = WriteExtentForMode(0);
        ok = ok && std::memcmp(after.settingsWire.data(), EncodeSettingsPage(image.Settings).data(), extent.settingsBytes) == 0 &&
             std::memcmp(after.sensorWire.data(), EncodeSensorPage(image.Sensor).data(), extent.sensorBytes) == 0;
        break;
    }
    case Operation::EventLog:
    case Operation::StatusLog: {
        const bool events = op == Operation::EventLog;
        LogDownload d;
        ok = inConnection([&](TComSGD& l) { return DownloadLog(l, ctx, events ? LogKind::Event : LogKind::Status, d); }) == 0;
        const QByteArray& log = events ? before.eventLog : before.statusLog;
        ok = ok && Bytes(d.image.Data, int(log.size())) == log;
        break;
    }
    case Operation::Eeprom: {
        EepromRead e;
        ok = inConnection([&](TComSGD& l) { return ReadEeprom(l, ctx, e); }) == 0 &&
             e.image == Bytes(before.eeprom.data(), int(before.eeprom.size()));
        break;
    }
    case Operation::Firmware: {
        TestImage made;
        made.seed = int(seed % 1000);
        const QByteArray image = made.bytes();
        ok = CheckFirmwareCompatibility(link, ctx, image) == 0 && RunFirmwareTransfer(link, ctx, image) == 0 &&
             sim.state().lastUpgradeOk && sim.state().firmware == image;
        break;
    }
    case Operation::GasLogger: {
        LoggerStartData start;
        if (ReadLoggerStart(link, ctx, start) != 0)
            break;
        const FirstReadings run = RunLoggerReadings(link, ctx, start, 4);
        ok = run.end.lastResult == 0 && run.readings.size() == 4;
        for (const GasReading& r : run.readings)
            ok = ok && Bytes(&r.sensor, 6) == Bytes(&before.channels[0], 6) &&
                 Bytes(&r.battery, 6) == Bytes(&before.channels[2], 6);
        break;
    }
    case Operation::Count:
        break;
    }
    refused += counter.refused;
    return ok;
}

Tally Latency(long long count, std::uint32_t seed, int shard)
{
    Tally t;
    std::mt19937 rng(seed);
    for (long long i = 0; i < count; ++i) {
        // Every shard walks through the operations in turn, from its own start.
        const auto op = Operation((i + shard) % int(Operation::Count));
        const int latency = int(rng() % 51);
        long long refused = 0;
        const bool ok = RunUnderLatency(op, latency, rng(), refused);
        ++t["operations"];
        if (!ok)
            ++t["failures"];
        t["replies_retried"] += refused;
        if (latency >= 40)
            ++t["operations_40_to_50ms"];
    }
    return t;
}

// --- replies after their time-out -----------------------------------------

// A request whose reply leaves the detector so late that it reaches the link
// 1 to 19 ms after the 100 ms time-out, then a request whose own answer is
// known: a refusal, the identity or a page. The late reply must never be
// taken as the next request's.
Tally LateReplies(long long count, std::uint32_t seed)
{
    Tally t;
    std::mt19937 rng(seed);
    for (long long i = 0; i < count; ++i) {
        const int latency = int(rng() % 51);
        SimDetector sim(Sim(std::uint32_t(rng()), false, latency));
        OnlyPort(sim);
        TComSGD link;
        if (link.Connect(RememberedPort, 5.0f) != 0) {
            ++t["connect_failures"];
            link.ClosePort();
            continue;
        }
        const int late = 1 + int(rng() % 19);
        const int delay = std::max(0, 100 - latency) + late;
        const int first = int(rng() % 3);
        const std::uint8_t delayed = first == 0 ? Cmd::SelectEeprom : first == 1 ? Cmd::ReadDeviceInfo : Cmd::ReadBlock;
        SimFaults f;
        f.commandDelayMs[delayed] = delay;
        f.nakCommands = {Cmd::TestOutput};
        sim.setFaults(f);
        LinkResult r = 0;
        if (first == 0) {
            r = link.SendCommand(Cmd::SelectEeprom, 0, Reply::StatusLength, 0.1f);
        } else if (first == 1) {
            DeviceInfo info{};
            r = link.ReadDeviceInfo(info);
        } else {
            SettingsPage page{};
            r = link.ReadSettingsPage(page);
        }
        if (r == 0) {
            ++t["replies_not_late"];  // the reply made it in time after all
            link.Disconnect(0);
            continue;
        }
        ++t["late_replies"];
        if (first == 0)
            ++t["late_acknowledgements"];
        SimFaults refusals;
        refusals.nakCommands = {Cmd::TestOutput};
        sim.setFaults(refusals);
        const SimState truth = sim.state();
        bool credited = false;
        bool failed = false;
        switch (rng() % 3) {
        case 0: {
            const LinkResult next = link.TestOutput(0);
            credited = next == 0;
            failed = next != LR::Nak && next != 0;
            break;
        }
        case 1: {
            DeviceInfo info{};
            const LinkResult next = link.ReadDeviceInfo(info);
            credited = next == 0 && !SameIdentity(info, truth.info, sim.state().info);
            failed = next != 0;
            break;
        }
        case 2: {
            SensorPage page{};
            const LinkResult next = link.ReadSensorPage(page);
            credited = next == 0 && EncodeSensorPage(page) != truth.sensorWire;
            failed = next != 0;
            break;
        }
        }
        if (credited)
            ++t["credited_to_next"];
        if (failed)
            ++t["next_failed"];
        link.Disconnect(0);
    }
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const soak::Args args = soak::ParseArgs(argc, argv);
    const long long exchanges = args.full ? 10000 : 1000;
    const long long transfers = args.full ? 1000 : 30;
    const long long latencyOps = args.full ? 350 : 21;
    const long long lateTrials = args.full ? 1000 : 60;
    auto shards = [&](long long total, const std::function<Tally(long long, std::uint32_t, int)>& work) {
        return soak::RunShards(args.jobs, [&](int shard) {
            int qargc = 1;
            char name[] = "soak-link";
            char* qargv[] = {name, nullptr};
            QCoreApplication app(qargc, qargv);
            return work(soak::ShareOf(total, shard, args.jobs), args.seed + 1000u * std::uint32_t(shard), shard);
        });
    };
    bool ok = true;

    const Tally g = shards(exchanges, [](long long n, std::uint32_t s, int) { return GarbledExchanges(n, s); });
    ok &= soak::Figure("garbled_1pct_corrupt_replies_accepted", soak::Get(g, "corrupt_accepted"), 0,
                       soak::Fields(g, {"exchanges", "bytes_garbled", "replies_refused", "operations", "operations_failed",
                                        "corrupt_accepted_identity", "corrupt_accepted_page", "corrupt_accepted_value",
                                        "corrupt_accepted_log", "corrupt_accepted_refusal", "shard_failures"}));
    ok &= soak::Figure("garbled_1pct_pages_wrong_after_writes", soak::Get(g, "pages_wrong_after_write"), 0,
                       soak::Fields(g, {"writes_reported_done", "writes_failed"}));

    const Tally f = shards(transfers, [](long long n, std::uint32_t s, int) { return GarbledFirmware(n, s); });
    ok &= soak::Figure("firmware_garbled_2pct_success_with_wrong_image", soak::Get(f, "success_with_wrong_image"), 0,
                       soak::Fields(f, {"transfers", "transfers_succeeded", "transfers_failed", "bytes_garbled", "shard_failures"}));
    // The figure above says something only when transfers get through: fewer
    // than half succeeding means the soak no longer measures the transfer.
    ok &= soak::Figure("firmware_garbled_2pct_transfers_failed_over_half",
                       soak::Get(f, "transfers_failed") * 2 > soak::Get(f, "transfers") ? 1 : 0, 0);

    const Tally l = shards(latencyOps, [](long long n, std::uint32_t s, int shard) { return Latency(n, s, shard); });
    ok &= soak::Figure("latency_0_to_50ms_failures", soak::Get(l, "failures"), 0,
                       soak::Fields(l, {"operations", "operations_40_to_50ms", "replies_retried", "shard_failures"}));

    const Tally a = shards(lateTrials, [](long long n, std::uint32_t s, int) { return LateReplies(n, s); });
    ok &= soak::Figure("late_replies_credited_to_next_request", soak::Get(a, "credited_to_next"), 0,
                       soak::Fields(a, {"late_replies", "late_acknowledgements", "replies_not_late", "next_failed",
                                        "connect_failures", "shard_failures"}));
    return ok ? 0 : 1;
}
