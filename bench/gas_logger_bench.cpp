// A run of the gas reading logger's window against the simulated detector at
// the 115200-baud line rate, on the system's clock, with a CSV file: how
// evenly the readings come and what the run costs.
//
// Usage: gas-logger-bench [seconds]   (default 60)
// Prints:
//   reading_interval target_s=1.000 mean_s=M max_dev_ms=D n=N
//     the time between readings as the logger stamps them;
//   reading_arrival target_s=1.000 mean_s=M max_dev_ms=D n=N
//     the same as the window receives them (its thread's steady clock);
//   cpu_per_wall link=L window=W process=P wall_s=S
//     CPU seconds per wall second of the link's thread, the window's thread
//     and the whole process (the simulated detector's thread included).
// Ends with status 1 when a reading is missing or the run fails.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include "BenchSupport.h"
#include "GasLogs.h"
#include "Languages.h"
#include "MessageTable.h"
#include "OperationRunner.h"
#include "Prompts.h"
#include "Settings.h"
#include "SimDetector.h"
#include "USBtoUART.h"

namespace {

using Steady = std::chrono::steady_clock;

double ProcessCpuSeconds()
{
#if defined(__unix__) || defined(__APPLE__)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
#else
    return 0;
#endif
}

void PrintIntervals(const char* name, const std::vector<double>& stamps)
{
    if (stamps.size() < 2) {
        std::printf("%s n=%zu\n", name, stamps.size());
        return;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        gaps.push_back(stamps[i] - stamps[i - 1]);
    double sum = 0, maxDev = 0;
    for (double g : gaps) {
        sum += g;
        maxDev = std::max(maxDev, std::abs(g - 1.0));
    }
    std::printf("%s target_s=1.000 mean_s=%.5f max_dev_ms=%.2f n=%zu\n", name, sum / double(gaps.size()),
                maxDev * 1000.0, gaps.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 60;
    for (int n = 1; n <= kMessageCount; ++n)
        SetMessageText(n, BuiltInEnglishText(n));

    SimDetector::Options options;
    options.pacing = true;
    options.liveValues = true;
    SimDetector sim(options);
    UseOnlyBridgePort(sim.slavePath());

    // The run remembers the CSV file's folder in LUMARO.INI: in a folder of its own.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    AppFolder = GetAppFolder();
    ScriptedPrompts prompts;
    prompts.files.push_back(dir.filePath(QStringLiteral("readings.csv")));
    OperationRunner runner;
    // The CPU clocks of the link's thread (taken there by a step of no
    // commands) and of the window's.
    bench::ThreadCpuClock linkClock;
    runner.run([&linkClock](TComSGD&) {
        linkClock = bench::ThreadCpuClock::OfThisThread();
        return LinkResult(0);
    });
    const bench::ThreadCpuClock windowClock = bench::ThreadCpuClock::OfThisThread();
    TGasLogDlg dlg(runner, prompts, MessageText);
    dlg.PrepareLogger();
    dlg.show();

    std::vector<double> stamps, arrivals;
    Steady::time_point wallStart;
    double linkCpu0 = 0, windowCpu0 = 0, processCpu0 = 0;
    double linkCpu = 0, windowCpu = 0, processCpu = 0, wall = 0;
    QObject::connect(&dlg, &TGasLogDlg::runStarted, &dlg, [&] {
        QObject::connect(&runner, &OperationRunner::sample, &dlg, [&](const QVariant& v) {
            if (!v.canConvert<GasReading>() || dlg.idle())
                return;
            const GasReading r = v.value<GasReading>();
            const Steady::time_point now = Steady::now();
            if (stamps.empty()) {
                // Costs count from the first reading on: the start reads and
                // the save dialog are not the run.
                wallStart = now;
                linkCpu0 = linkClock.seconds();
                windowCpu0 = windowClock.seconds();
                processCpu0 = ProcessCpuSeconds();
            }
            stamps.push_back(r.seconds);
            arrivals.push_back(std::chrono::duration<double>(now - wallStart).count());
            if (int(stamps.size()) > seconds) {
                wall = std::chrono::duration<double>(now - wallStart).count();
                linkCpu = linkClock.seconds() - linkCpu0;
                windowCpu = windowClock.seconds() - windowCpu0;
                processCpu = ProcessCpuSeconds() - processCpu0;
                dlg.StopBtnClick();
            }
        });
    });
    QTimer::singleShot(0, &dlg, [&] {
        dlg.StartBtnClick();
        app.quit();
    });
    app.exec();

    PrintIntervals("reading_interval", stamps);
    PrintIntervals("reading_arrival", arrivals);
    if (wall > 0)
        std::printf("cpu_per_wall link=%.4f window=%.4f process=%.4f wall_s=%.1f\n", linkCpu / wall,
                    windowCpu / wall, processCpu / wall, wall);
    std::fflush(stdout);
    const bool boxShown = !prompts.asked.empty() && prompts.asked.back().kind == QLatin1String("message");
    if (int(stamps.size()) <= seconds || boxShown) {
        std::fprintf(stderr, "gas-logger-bench: the run ended after %zu readings\n", stamps.size());
        return 1;
    }
    return 0;
}
