// Takes the picture of the bump test dialog for the documentation: a test of
// the simulated detector with test gas applied, passed, in the language
// chosen in the working folder's LUMARO.INI ([SET] LANGUAGE, 0 English, 1
// German), opened from the main window's Etc menu.
//
// Usage: bump-test-screenshot FILE
// Run it in a folder with Language/ (as `make run` prepares), under a window
// system such as xvfb-run. Exit status 1 when the test does not pass or the
// picture cannot be saved.
#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "BumpTests.h"
#include "Mains.h"
#include "Prompts.h"
#include "SensorToolsPanel.h"
#include "SimDetector.h"
#include "ToolShot.h"
#include "USBtoUART.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bump-test-screenshot FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);

    SimDetector::Options options;
    options.pacing = false;
    SimDetector sim(options);
    // 30.0 ppm from the 3rd to the 8th reading, one second a reading.
    sim.withState([](SimState& s) { s.gasExposure = SimGasExposure{true, 300, 3.0, 8.0, 1.0, true, true}; });
    UseOnlyBridgePort(sim.slavePath());

    ScriptedPrompts prompts;
    TQORIRMainForm window(&prompts);
    int status = 1;
    QObject::connect(&window.sensorToolsPanel(), &SensorToolsPanel::bumpTestOpened, [&](TBumpTestDlg* dlg) {
        dlg->setClockFactory([] { return std::make_unique<VirtualLoggerClock>(); });
        QTimer::singleShot(200, dlg, [&, dlg] {
            dlg->findChild<QLineEdit*>(QStringLiteral("CylinderLotEdit"))->setText(QStringLiteral("LOT-88A17"));
            dlg->findChild<QLineEdit*>(QStringLiteral("CylinderExpiryEdit"))
                ->setText(QDate::currentDate().addMonths(6).toString(QStringLiteral("yyyy-MM-dd")));
            dlg->findChild<QPushButton*>(QStringLiteral("StartBtn"))->click();  // returns when it has ended
            QTimer::singleShot(300, dlg, [&, dlg] {
                status = SaveToolShot(*dlg, file, "bump-test-screenshot",
                                      dlg->result().passed() ? nullptr : "the test did not pass");
                dlg->close();
                window.close();
            });
        });
    });
    RunFromMenu(app, window, "MainMenuEtcBumpTestMenu");
    return status;
}
