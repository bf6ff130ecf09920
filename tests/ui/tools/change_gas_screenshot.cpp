// Takes the picture of the span gas change for the documentation: opened from
// the main window's Function menu in factory mode, in the language chosen in
// the working folder's LUMARO.INI, once it shows what the simulated detector
// holds and after a change to 50.0 (or, with "refused", a change that the
// detector refuses, with the error text).
//
// Usage: change-gas-screenshot FILE [refused]
// Run it in a folder with Language/ (as `make run` prepares), under a window
// system such as xvfb-run. Exit status 1 when the change does not end as asked
// or the picture cannot be saved.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ChangeGass.h"
#include "CommandCodes.h"
#include "Mains.h"
#include "MessageTable.h"
#include "Prompts.h"
#include "SensorToolsPanel.h"
#include "SimDetector.h"
#include "ToolShot.h"
#include "USBtoUART.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: change-gas-screenshot FILE [refused]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const bool refused = argc > 2 && std::strcmp(argv[2], "refused") == 0;

    SimDetector::Options options;
    options.pacing = false;
    SimDetector sim(options);
    UseOnlyBridgePort(sim.slavePath());

    ScriptedPrompts prompts;
    TQORIRMainForm window(&prompts);
    int status = 1;
    QObject::connect(&window.sensorToolsPanel(), &SensorToolsPanel::changeGasOpened, [&](TChangeGasDlg* dlg) {
        QTimer::singleShot(0, dlg, [&, dlg] {
            auto* held = dlg->findChild<QLabel*>(QStringLiteral("HeldLabel"));
            // The picture shows the held value once it is read; "..." if the read takes too long.
            if (!QTest::qWaitFor([held] { return held->text() != QStringLiteral("..."); }))
                std::fprintf(stderr, "change-gas-screenshot: the held value was not read in time\n");
            if (refused) {
                SimFaults f;
                f.nakCommands = {Cmd::WriteData};
                sim.setFaults(f);
            }
            dlg->findChild<QDoubleSpinBox*>(QStringLiteral("SpanGasSpin"))->setValue(50.0);
            dlg->findChild<QPushButton*>(QStringLiteral("ChangeBtn"))->click();  // returns when it has ended
            const bool failed = dlg->findChild<QLabel*>(QStringLiteral("ResLabel"))->text() == MessageText(486);
            QTimer::singleShot(300, dlg, [&, dlg, failed] {
                status = SaveToolShot(*dlg, file, "change-gas-screenshot",
                                      failed != refused ? "the change did not end as asked" : nullptr);
                dlg->close();
                window.close();
            });
        });
    });
    RunFromMenu(app, window, "MainMenuChangeSpangasMenu", [&window] { window.EnterFactoryMode(); });
    return status;
}
