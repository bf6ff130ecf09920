// Takes the picture of the gas reading logger for the documentation: a run
// against the simulated detector (line-rate pacing, drifting readings) in the
// language chosen in the working folder's LUMARO.INI, with a span
// calibration started on the way, shot once the chart has moved past 100 s.
//
// Usage: gas-log-screenshot FILE [SECONDS [SPAN_AT]]
//   SECONDS  reading at which the picture is taken (default 112)
//   SPAN_AT  reading at which Span is pressed (default 70; 0: never)
// Run it in a folder with Language/ (as `make run` prepares), under a window
// system such as xvfb-run. Exit status 1 when the run or the picture fails.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "GasLogs.h"
#include "Languages.h"
#include "MessageTable.h"
#include "OperationRunner.h"
#include "Prompts.h"
#include "Settings.h"
#include "SimDetector.h"
#include "USBtoUART.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: gas-log-screenshot FILE [SECONDS [SPAN_AT]]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const double shotAt = argc > 2 ? std::atof(argv[2]) : 112.0;
    const double spanAt = argc > 3 ? std::atof(argv[3]) : 70.0;

    AppFolder = GetAppFolder();
    LoadSettings();
    LoadMessageTable(LanguageIndex);

    SimDetector::Options options;
    options.liveValues = true;
    SimDetector sim(options);
    // Span gas on the sensor for a while, so that the chart shows its response.
    sim.withState([](SimState& s) { s.calibrationSeconds = 12; });
    UseOnlyBridgePort(sim.slavePath());

    ScriptedPrompts prompts;  // the save dialog is cancelled: a display-only run
    OperationRunner runner;
    TGasLogDlg dlg(runner, prompts, MessageText);
    dlg.UseLanguageFont();
    dlg.PrepareLogger();
    dlg.show();

    bool spanPressed = spanAt <= 0;
    bool saved = false;
    QObject::connect(&dlg, &TGasLogDlg::runStarted, &dlg, [&] {
        QObject::connect(&runner, &OperationRunner::sample, &dlg, [&](const QVariant& v) {
            if (!v.canConvert<GasReading>() || dlg.idle() || saved)
                return;
            const double seconds = v.value<GasReading>().seconds;
            if (!spanPressed && seconds >= spanAt) {
                spanPressed = true;
                dlg.findChild<QLineEdit*>(QStringLiteral("CylinderLotEdit"))->setText(QStringLiteral("LOT-88A17"));
                dlg.findChild<QLineEdit*>(QStringLiteral("CylinderExpiryEdit"))->setText(
                    QDate::currentDate().addMonths(6).toString(QStringLiteral("yyyy-MM-dd")));
                dlg.findChild<QPushButton*>(QStringLiteral("SpanBtn"))->click();
            }
            if (seconds >= shotAt) {
                // One more turn of the event loop, so that the chart has painted.
                QTimer::singleShot(200, &dlg, [&] {
                    saved = dlg.grab().save(file);
                    dlg.StopBtnClick();
                });
            }
        });
    });
    QTimer::singleShot(0, &dlg, [&] {
        dlg.StartBtnClick();
        app.quit();
    });
    app.exec();
    for (const ScriptedPrompts::Asked& a : prompts.asked)
        if (a.kind == QLatin1String("message"))
            std::fprintf(stderr, "gas-log-screenshot: %s\n", qPrintable(a.text));
    if (!saved) {
        std::fprintf(stderr, "gas-log-screenshot: no picture saved in %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
