// Takes the picture of the sensor calibration dialog for the documentation:
// a full calibration against the simulated detector, passed, with the gas
// taken away and the sensor named as near the end of its life, in the
// language chosen in the working folder's LUMARO.INI ([SET] LANGUAGE, 0
// English, 1 German).
//
// Usage: sensor-cal-screenshot FILE
// Run it in a folder with Language/ (as `make run` prepares), under a window
// system such as xvfb-run. Exit status 1 when the calibration does not pass
// or the picture cannot be saved.
#include <cstdio>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "Languages.h"
#include "LanguageFont.h"
#include "MessageTable.h"
#include "OperationRunner.h"
#include "Prompts.h"
#include "SensorCals.h"
#include "Settings.h"
#include "SimDetector.h"
#include "USBtoUART.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sensor-cal-screenshot FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);

    AppFolder = GetAppFolder();
    LoadSettings();
    LoadMessageTable(LanguageIndex);

    SimDetector sim;
    // A sensor near the end of its life, so that the note after the
    // calibration is in the picture.
    sim.withState([](SimState& s) {
        s.calibrationSeconds = 4;
        SensorPage p = SensorPageFromWire(s.sensorWire);
        p.MinSpanCount = 5300;
        s.sensorWire = EncodeSensorPage(p);
    });
    UseOnlyBridgePort(sim.slavePath());
    PageImage pages = DefaultPageImage();
    pages.Sensor = SensorPageFromWire(sim.state().sensorWire);
    const int type = FindSensorType(pages.Sensor.SensorCode);
    if (type < 0) {
        std::fprintf(stderr, "sensor-cal-screenshot: no sensor type for the simulated sensor\n");
        return 1;
    }

    ScriptedPrompts prompts;
    OperationRunner runner;
    TSensorCalDlg dlg(runner, prompts);
    dlg.setFont(LanguageFont(dlg.font()));
    dlg.Prepare(pages, type);
    dlg.show();

    int status = 1;
    QTimer::singleShot(200, &dlg, [&] {
        dlg.findChild<QDoubleSpinBox*>(QStringLiteral("SpanGasSpin"))->setValue(50.0);
        dlg.findChild<QLineEdit*>(QStringLiteral("CylinderLotEdit"))->setText(QStringLiteral("LOT-88A17"));
        dlg.findChild<QLineEdit*>(QStringLiteral("CylinderExpiryEdit"))->setText(
                    QDate::currentDate().addMonths(6).toString(QStringLiteral("yyyy-MM-dd")));
        dlg.findChild<QPushButton*>(QStringLiteral("CalBtn"))->click();  // returns when it has ended
        const QString result = dlg.findChild<QLabel*>(QStringLiteral("CalResLabel"))->text();
        QTimer::singleShot(300, &dlg, [&, result] {
            if (result != QLatin1String("OK"))
                std::fprintf(stderr, "sensor-cal-screenshot: the calibration ended with \"%s\"\n", qPrintable(result));
            else if (!dlg.grab().save(file))
                std::fprintf(stderr, "sensor-cal-screenshot: the picture could not be saved in %s\n", qPrintable(file));
            else
                status = 0;
            app.quit();
        });
    });
    app.exec();
    return status;
}
