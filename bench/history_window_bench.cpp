// history-window-bench: how long the History window takes to open from the
// Etc menu over a history of 100,000 records of 5,000 detectors (one in ten
// a calibration), for the detector last read and for every detector.
//
//   history-window-bench [runs]   (default 20 per case; one unmeasured run first)
//
// One line per case:
//   history_window_open_<case> mean_ms=.. p50_ms=.. p95_ms=.. max_ms=.. rows=N target_ms<=100
// measured from the menu's trigger to the window shown with its list, its
// details and its ageing filled, the pending events (layout, painting)
// handled. Runs under the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include "HistorySamples.h"
#include "HistoryPanel.h"
#include "HistoryStore.h"
#include "HistoryWindow.h"
#include "Mains.h"
#include "Prompts.h"

namespace {

using Clock = std::chrono::steady_clock;

QString Serial(int detector) { return QStringLiteral("QA%1").arg(detector, 5, 10, QLatin1Char('0')); }

int Fail(const char* what)
{
    std::fprintf(stderr, "history-window-bench: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return Fail("no temporary folder");
    {
        HistoryStore store(dir.filePath(QStringLiteral("LUMARO.DB")));
        QRandomGenerator random(14);
        for (int batch = 0; batch < 20; ++batch) {
            std::vector<HistoryRecord> records;
            for (int i = 0; i < 5000; ++i) {
                const qint64 when = 1'640'000'000'000 + qint64(random.bounded(63'072'000)) * 1000;
                const QString serial = Serial(int(random.bounded(5000)));
                const int span = 5000 - int(random.bounded(2000));
                records.push_back(i % 10 == 0 ? history_samples::Calibration(serial, when, span + 100, span)
                                              : history_samples::Read(serial, when));
            }
            if (!store.recordAll(records).ok())
                return Fail("the history cannot be filled");
        }
    }

    ScriptedPrompts prompts;
    TQORIRMainForm window(&prompts);
    window.show();
    QApplication::processEvents();
    auto* menu = window.findChild<QAction*>(QStringLiteral("MainMenuEtcHistoryMenu"));
    if (!menu)
        return Fail("no History item in the Etc menu");

    // Opens the window once from the menu for serial (every detector when
    // empty); the time until it is shown and filled.
    double openedMs = 0;
    int rows = 0;
    QObject::connect(&window.historyPanel(), &HistoryPanel::historyOpened, [&](THistoryDlg* dlg) {
        QTimer::singleShot(0, dlg, [&, dlg] {
            QApplication::processEvents();
            rows = int(dlg->records().size());
            dlg->reject();
        });
    });
    const auto openOnce = [&] {
        const auto t = Clock::now();
        menu->trigger();
        openedMs = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        return openedMs;
    };

    struct Case {
        const char* name;
        bool oneDetector;
    };
    QRandomGenerator random(15);
    // Every detector first: once a detector is read, the window lists that one.
    for (const Case c : {Case{"all_detectors", false}, Case{"one_detector", true}}) {
        std::vector<double> ms;
        int shownRows = 0;
        for (int i = 0; i <= runs; ++i) {
            // The detector last read, as a Read Device leaves it.
            PageImage pages = DefaultPageImage();
            if (c.oneDetector) {
                const QByteArray serial = Serial(int(random.bounded(5000))).toLatin1();
                std::memset(pages.Settings.SerialNumber, 0, sizeof pages.Settings.SerialNumber);
                std::memcpy(pages.Settings.SerialNumber, serial.constData(), std::size_t(serial.size()));
                window.TakeDetectorPages(pages);
            }
            const double t = openOnce();
            if (i > 0) ms.push_back(t);  // the first warms the file's pages
            shownRows = std::max(shownRows, rows);
        }
        std::sort(ms.begin(), ms.end());
        double mean = 0;
        for (double v : ms) mean += v;
        mean /= double(ms.size());
        std::printf("history_window_open_%s mean_ms=%.1f p50_ms=%.1f p95_ms=%.1f max_ms=%.1f rows=%d target_ms<=100\n",
                    c.name, mean, ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back(),
                    shownRows);
    }
    return 0;
}
