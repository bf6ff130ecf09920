// Wall and CPU time of the link's long operations against the simulated
// detector at the 115200-baud line rate, compared with their floor: the line
// time of every byte sent and received (10 bits a byte) plus the waits the
// protocol asks for (1 ms after each exchange, 1.05 ms between wake frames,
// the two 1 ms settles of a wake-up and the 5 ms after it).
//
// Usage: link-bench [repetitions]   (default 5)
// One line per operation: NAME wall_s=W floor_s=F ratio=W/F cpu_per_wall=C,
// where C is the CPU time of the link's thread per wall-clock second. First,
// lines on the precision of the 1 ms and 5 ms waits and the wake-frame spacing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "ConnectionGuard.h"
#include "FirmwareUpgrade.h"
#include "ProfileFile.h"
#include "SGDComms.h"
#include "Sequences.h"
#include "SimDetector.h"
#include "USBtoUART.h"

namespace {

using bench::BlockRead;
using bench::Exchange;
using bench::kSettle;
using bench::ThreadCpuSeconds;

struct Totals {
    double wall = 0;
    double floor = 0;
    double cpu = 0;
};

// Runs `op` (which returns its floor in seconds, or a negative value on
// failure) and adds its wall and CPU time to the totals.
bool Measure(Totals& totals, const std::function<double()>& op)
{
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const double floor = op();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ThreadCpuSeconds() - cpu0;
    if (floor < 0)
        return false;
    totals.wall += wall;
    totals.floor += floor;
    totals.cpu += cpu;
    return true;
}

void Print(const char* name, const Totals& t)
{
    std::printf("%s wall_s=%.4f floor_s=%.4f ratio=%.3f cpu_per_wall=%.4f\n", name, t.wall, t.floor, t.wall / t.floor,
                t.cpu / t.wall);
    std::fflush(stdout);
}

using bench::FirmwareImage;

// A port without a far side that notes when each write happened: for the
// spacing of the wake frames.
class RecordingPort final : public SerialPort {
public:
    std::vector<SteadyClock::time_point> writes;
    void open(const QString&, const LineSettings&) override {}
    void close() override {}
    bool isOpen() const override { return true; }
    void purgeInput() override {}
    int write(const std::uint8_t*, int count) override
    {
        writes.push_back(SteadyClock::now());
        return count;
    }
    int read(std::uint8_t*, int) override { return 0; }
    bool waitReadable(SteadyClock::time_point) override { return false; }
    QString deviceName() const override { return QStringLiteral("recording"); }
};

void PrintSpread(const char* name, double target, const std::vector<double>& ms)
{
    double sum = 0, worst = 0;
    for (double v : ms) {
        sum += v;
        worst = std::max(worst, std::abs(v - target));
    }
    std::printf("%s target_ms=%.3f mean_ms=%.4f max_dev_ms=%.4f n=%zu\n", name, target, sum / double(ms.size()), worst,
                ms.size());
}

// How closely the blocking waits keep their times.
void MeasureWaits()
{
    auto port = std::make_unique<RecordingPort>();
    RecordingPort* p = port.get();
    TComSGD link(std::move(port));
    for (float target : {1.0f, 5.0f}) {
        std::vector<double> ms;
        for (int i = 0; i < 200; ++i) {
            const auto t0 = SteadyClock::now();
            link.WaitMs(target);
            ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
        }
        PrintSpread(target == 1.0f ? "wait_1ms" : "wait_5ms", target, ms);
    }
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = SteadyClock::now();
    link.WakeUp(0.5f);
    const double wall = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    const double cpu = ThreadCpuSeconds() - cpu0;
    std::vector<double> spacing;
    for (std::size_t i = 1; i < p->writes.size(); ++i)
        spacing.push_back(std::chrono::duration<double, std::milli>(p->writes[i] - p->writes[i - 1]).count());
    PrintSpread("wake_spacing", 1.05, spacing);
    std::printf("silent_wakeup wall_s=%.4f cpu_per_wall=%.4f\n", wall, cpu / wall);
    std::fflush(stdout);
}

// The whole upgrade as a technician runs it, from a sleeping detector: the
// check's connection (wake-up, identify, sign-off) and the transfer's
// (wake-up, begin, 256 blocks, the closing command, sign-off).
bool BenchFirmwareUpgrade(TComSGD& link, int runs)
{
    const QByteArray image = FirmwareImage();
    int attempts = 0;
    const TraceObserver previous = link.OnTrace;
    link.OnTrace = [&](TComSGD*, const QString& text, const QDateTime&) { attempts += bench::WakeAttempts(text); };
    link.Disconnect(0);  // asleep before each run
    Totals upgrade;
    LinkResult r = 0;
    bool ok = true;
    for (int i = 0; ok && i < runs; ++i) {
        attempts = 0;
        ok = Measure(upgrade, [&] {
            DirectOperationContext ctx;
            r = CheckFirmwareCompatibility(link, ctx, image);
            if (r == 0)
                r = RunFirmwareTransfer(link, ctx, image);
            return r == 0 ? bench::UpgradeFloor(attempts) : -1.0;
        });
    }
    link.OnTrace = previous;
    if (!ok) {
        std::fprintf(stderr, "link-bench: firmware upgrade failed with %d\n", int(r));
        return false;
    }
    Print("firmware_upgrade", upgrade);
    return true;
}

int Fail(const char* what, LinkResult r)
{
    std::fprintf(stderr, "link-bench: %s failed with %d\n", what, int(r));
    return 1;
}

// Reading a language file near the size limit (1 MiB of filler sections
// before [Data]) and looking up its 600 texts, as loading a language does.
void MeasureLanguageFileLookups()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Large.INI"));
    QByteArray bytes = "[LANGUAGE]\r\nL1=Large\r\n";
    for (int i = 0; bytes.size() < ProfileFile::kMaxFileBytes - 40000; ++i)
        bytes += "[Filler" + QByteArray::number(i) + "]\r\nkey=" + QByteArray(60, 'x') + "\r\n";
    bytes += "[Data]\r\n";
    for (int n = 1; n <= 600; ++n)
        bytes += QByteArray::number(n) + "=Text " + QByteArray::number(n) + "\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return;
    f.close();
    const auto t0 = std::chrono::steady_clock::now();
    ProfileFile file(path);
    file.load();
    int found = 0;
    for (int n = 1; n <= 600; ++n)
        found += file.rawValue(QStringLiteral("Data"), QString::number(n)).has_value() ? 1 : 0;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("language_file_1MiB_600_texts load_and_lookups_ms=%.2f bytes=%lld found=%d\n", ms,
                static_cast<long long>(bytes.size()), found);
    std::fflush(stdout);
}

// The link's operations inside one open connection, each measured alone.
// Returns 0, or the exit status of the first failure.
int MeasureOneConnection(TComSGD& link, int repetitions)
{
    LinkResult r = 0;
    Totals readDevice;
    for (int i = 0; i < repetitions; ++i) {
        const bool ok = Measure(readDevice, [&] {
            DeviceInfo info{};
            SettingsPage settings{};
            SensorPage sensor{};
            r = link.ReadDeviceInfo(info);
            if (r == 0)
                r = link.ReadSettingsPage(settings);
            if (r == 0)
                r = link.ReadSensorPage(sensor);
            return r == 0 ? Exchange(3, 20) + 2 * (Exchange(3, 2) + BlockRead()) : -1.0;
        });
        if (!ok)
            return Fail("read device", r);
    }
    Print("read_device", readDevice);

    Totals statusLog;
    for (int i = 0; i < repetitions; ++i) {
        const bool ok = Measure(statusLog, [&] {
            LogImage image;
            r = link.ReadLog(0x62, image, 896);
            return r == 0 ? Exchange(3, 2) + 7 * BlockRead() : -1.0;
        });
        if (!ok)
            return Fail("status log", r);
    }
    Print("status_log", statusLog);

    QTemporaryDir dir;
    Totals eeprom;
    for (int i = 0; i < repetitions; ++i) {
        const bool ok = Measure(eeprom, [&] {
            r = link.DumpEeprom(dir.filePath(QStringLiteral("EEPROM.CSV")));
            return r == 0 ? Exchange(3, 2) + 16 * BlockRead() : -1.0;
        });
        if (!ok)
            return Fail("EEPROM dump", r);
    }
    Print("eeprom_dump", eeprom);

    const QByteArray image = FirmwareImage();
    const auto* data = reinterpret_cast<const std::uint8_t*>(image.constData());
    Totals firmware;
    const int firmwareRuns = std::max(1, repetitions / 2);
    for (int i = 0; i < firmwareRuns; ++i) {
        const bool ok = Measure(firmware, [&] {
            r = link.BeginFirmwareUpgrade();
            for (int b = 0; r == 0 && b < 256; ++b)
                r = link.WriteFirmwareBlock(std::uint8_t(b), data + 128 * b);
            if (r == 0)
                r = link.EndFirmwareUpgrade();
            return r == 0 ? 2 * Exchange(3, 2) + 256 * (Exchange(3, 2) + Exchange(131, 2)) : -1.0;
        });
        if (!ok)
            return Fail("firmware transfer", r);
    }
    Print("firmware_transfer", firmware);

    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    MeasureWaits();
    MeasureLanguageFileLookups();

    SimDetector::Options options;
    options.pacing = true;
    SimDetector sim(options);
    AddExtraBridgePort(sim.slavePath());
    SetOnlyExtraBridgePorts(true);

    TComSGD link;
    int attempts = 0;
    link.OnTrace = [&](TComSGD*, const QString& text, const QDateTime&) {
        if (const int n = bench::WakeAttempts(text))
            attempts = n;
    };

    // Wake-up plus identify and the sign-off, from a sleeping detector each
    // time.
    Totals wake;
    for (int i = 0; i < repetitions; ++i) {
        LinkResult r = 0;
        const bool ok = Measure(wake, [&] {
            r = RunDeviceOperation(link, Operations::ReadDevice, [](TComSGD& l) {
                DeviceInfo info{};
                return IdentifyDevice(l, info);
            });
            return r == 0 ? attempts * 0.00105 + 2 * kSettle + 0.005 + Exchange(3, 20) + Exchange(3, 2) : -1.0;
        });
        if (!ok)
            return Fail("wake-up and identify", r);
    }
    Print("wakeup_identify", wake);

    // The operations below, each measured alone, over one connection.
    int failed = 0;
    LinkResult r = RunDeviceOperation(link, Operations::ReadDevice, [&](TComSGD&) -> LinkResult {
        failed = MeasureOneConnection(link, repetitions);
        return 0;
    });
    if (r != 0)
        return Fail("connect", r);
    if (failed)
        return failed;
    if (!BenchFirmwareUpgrade(link, std::max(1, repetitions / 2)))
        return 1;
    return 0;
}


