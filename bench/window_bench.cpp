// The whole firmware upgrade through the main window, against the simulated
// detector at the 115200-baud line rate: a click on the Upgrade button runs
// the check's connection and the transfer's on the link's thread while the
// window's thread waits in its event loop and moves the gauge. Then Read
// Device against a detector that never answers: the whole wake-up runs
// while the window keeps turning its event loop.
//
// Usage: window-bench [runs]   (default 3; one unmeasured run goes first)
// Two lines:
//   window_firmware_upgrade wall_s=W floor_s=F ratio=W/F
//     cpu_per_wall=C window_cpu_per_wall=U longest_gap_ms=G gauge_updates=N runs=R
//   window_read_device_no_answer wall_s=W floor_s=F ratio=W/F longest_gap_ms=G
// C is the CPU time of the link's thread per wall-clock second, U that of the
// window's thread (the gap meter's own timer included), G the longest time
// between two turns of the window's event loop during any measured run
// (measured with a 2 ms timer, so 2 ms is the least it can show; the window
// is meant to stay below 100 ms), N the gauge changes per upgrade. The floor
// of the read without an answer is the wake-up time. Runs under the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchSupport.h"
#include "ConnectionGuard.h"
#include "EventLoopGapMeter.h"
#include "FirmwarePanel.h"
#include "Mains.h"
#include "Prompts.h"
#include "SimDetector.h"
#include "USBtoUART.h"

namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "window-bench: %s\n", what);
    return 1;
}

// Waits in the event loop until the window's first activation is done.
bool AwaitFirstActivation(TQORIRMainForm& w)
{
    QEventLoop loop;
    QObject::connect(&w, &TQORIRMainForm::firstActivationDone, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    bool done = false;
    QObject::connect(&w, &TQORIRMainForm::firstActivationDone, [&] { done = true; });
    w.show();
    if (!done)
        loop.exec();
    return done;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    // A working folder of its own: the window reads and writes its settings there.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return Fail("no temporary folder");
    const QString imagePath = dir.filePath(QStringLiteral("bench.img"));
    const QByteArray image = bench::FirmwareImage();
    {
        QFile f(imagePath);
        if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size())
            return Fail("the image file cannot be written");
    }

    SimDetector::Options options;
    options.pacing = true;
    SimDetector sim(options);
    UseOnlyBridgePort(sim.slavePath());
    RememberedPort = 0;

    // The link is made on its own thread: its CPU clock and wake-up count are
    // taken there.
    std::atomic<int> wakeFrames{0};
    bench::ThreadCpuClock linkClock;
    auto factory = [&] {
        linkClock = bench::ThreadCpuClock::OfThisThread();
        auto link = std::make_unique<TComSGD>();
        link->OnTrace = [&](TComSGD*, const QString& text, const QDateTime&) {
            wakeFrames += bench::WakeAttempts(text);
        };
        return link;
    };
    ScriptedPrompts prompts;
    TQORIRMainForm window(&prompts, factory);
    if (!AwaitFirstActivation(window))
        return Fail("the window did not start");
    window.firmwarePanel().LoadFirmwareFile(imagePath, true);
    if (window.firmwareImage() != image)
        return Fail("the image did not load");
    auto* upgrade = window.findChild<QPushButton*>(QStringLiteral("UserOptFMUpgradeBtn"));
    auto* gauge = window.findChild<QProgressBar*>(QStringLiteral("UserOptFMGuage"));
    if (!upgrade || !gauge)
        return Fail("the firmware panel's controls are missing");
    int gaugeUpdates = 0;
    QObject::connect(gauge, &QProgressBar::valueChanged, [&] { ++gaugeUpdates; });

    // One upgrade; false when the detector does not hold the image afterwards.
    auto runOnce = [&] {
        sim.withState([](SimState& s) { s.lastUpgradeOk = false; });
        upgrade->click();
        const SimState s = sim.state();
        return s.lastUpgradeOk && s.firmware == image && gauge->value() == kFirmwareImageSize;
    };
    if (!runOnce())
        return Fail("the first upgrade failed");

    double wall = 0, floor = 0, linkCpu = 0, windowCpu = 0;
    std::chrono::milliseconds longestGap{0};
    gaugeUpdates = 0;
    for (int i = 0; i < runs; ++i) {
        wakeFrames = 0;
        EventLoopGapMeter gaps(2);
        const double link0 = linkClock.seconds();
        const double window0 = bench::ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        gaps.start();
        const bool ok = runOnce();
        gaps.stop();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        windowCpu += bench::ThreadCpuSeconds() - window0;
        linkCpu += linkClock.seconds() - link0;
        if (!ok)
            return Fail("an upgrade failed");
        floor += bench::UpgradeFloor(wakeFrames);
        longestGap = std::max(longestGap, gaps.longest());
    }
    std::printf("window_firmware_upgrade wall_s=%.4f floor_s=%.4f ratio=%.3f cpu_per_wall=%.4f "
                "window_cpu_per_wall=%.4f longest_gap_ms=%lld gauge_updates=%d runs=%d\n",
                wall, floor, wall / floor, linkCpu / wall, windowCpu / wall,
                static_cast<long long>(longestGap.count()), gaugeUpdates / runs, runs);
    std::fflush(stdout);

    // Read Device while the detector answers nothing: the window waits the
    // whole wake-up in its event loop, then reports the failure.
    auto* read = window.findChild<QPushButton*>(QStringLiteral("UserOptReadDeviceBtn"));
    if (!read)
        return Fail("the Read Device button is missing");
    SimFaults silent;
    silent.silent = true;
    sim.setFaults(silent);
    EventLoopGapMeter gaps(2);
    prompts.asked.clear();
    const auto t0 = std::chrono::steady_clock::now();
    gaps.start();
    read->click();
    gaps.stop();
    const double readWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sim.setFaults({});
    if (prompts.asked.size() != 1)
        return Fail("the failed read was not reported once");
    std::printf("window_read_device_no_answer wall_s=%.4f floor_s=%.4f ratio=%.3f longest_gap_ms=%lld\n", readWall,
                double(kWakeUpSeconds), readWall / kWakeUpSeconds, static_cast<long long>(gaps.longest().count()));
    std::fflush(stdout);
    return 0;
}
