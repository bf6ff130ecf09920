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
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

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

// CPU seconds of the threads of this process whose name is `name` (the
// link's worker is called "link"); the main thread when name is empty.
double ThreadCpuSeconds(const QString& name)
{
#if defined(__linux__)
    const double tick = double(sysconf(_SC_CLK_TCK));
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString threadName = QString::fromLocal8Bit(comm.readAll()).trimmed();
        const bool wanted = name.isEmpty() ? tid.toLongLong() == getpid() : threadName == name;
        if (!wanted)
            continue;
        // The time on the CPU in nanoseconds; the clock ticks of stat where
        // the scheduler's statistics are missing.
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly)) {
            total += schedstat.readAll().split(' ').value(0).toDouble() * 1e-9;
            continue;
        }
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Fields after the command in parentheses: utime is field 14, stime 15.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12)
            total += (f[11].toDouble() + f[12].toDouble()) / tick;
    }
    return total;
#else
    (void)name;
    return 0;
#endif
}

double ProcessCpuSeconds()
{
#if defined(__linux__)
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
                linkCpu0 = ThreadCpuSeconds(QStringLiteral("link"));
                windowCpu0 = ThreadCpuSeconds(QString());
                processCpu0 = ProcessCpuSeconds();
            }
            stamps.push_back(r.seconds);
            arrivals.push_back(std::chrono::duration<double>(now - wallStart).count());
            if (int(stamps.size()) > seconds) {
                wall = std::chrono::duration<double>(now - wallStart).count();
                linkCpu = ThreadCpuSeconds(QStringLiteral("link")) - linkCpu0;
                windowCpu = ThreadCpuSeconds(QString()) - windowCpu0;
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
