// lumaro: the service and configuration window for the detectors.
//
//   lumaro                    search the attached cradles' bridges
//   lumaro --simulate         a built-in simulated detector is the one bridge
//   lumaro --port PATH        PATH is the one bridge port
//   lumaro --screenshot FILE  (with --simulate) read the detector, save a
//                             picture of the window to FILE and end
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "Mains.h"
#include "Prompts.h"
#include "SimDetector.h"
#include "SingleInstance.h"
#include "USBtoUART.h"

int main(int argc, char* argv[])
{
    // Before anything else: one running program at a time.
    SingleInstanceGuard guard;
    if (!guard.tryAcquire()) {
        QApplication app(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("QOR Tavrin"));
        QtPrompts(nullptr).message(QStringLiteral("QOR Tavrin"), SecondInstanceMessage(), Prompts::Icon::None);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumaro"));
    QApplication::setApplicationDisplayName(QStringLiteral("QOR Tavrin"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.1.2"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Service and configuration of QOR single-gas detectors."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Work with the built-in simulated detector."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Use the serial device PATH as the one bridge port."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Read the detector, save a picture of the window and end."),
                                        QStringLiteral("FILE"));
    parser.addOptions({simulate, port, screenshot});
    parser.process(app);

    std::unique_ptr<SimDetector> simulated;
    QString note;
    if (parser.isSet(simulate)) {
        simulated = std::make_unique<SimDetector>();
        AddExtraBridgePort(simulated->slavePath());
        SetOnlyExtraBridgePorts(true);
        note = QStringLiteral("simulated detector");
    } else if (parser.isSet(port)) {
        AddExtraBridgePort(parser.value(port));
        SetOnlyExtraBridgePorts(true);
        note = QStringLiteral("port %1").arg(parser.value(port));
    }

    TQORIRMainForm window;
    window.SetCaptionNote(note);
    window.show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QObject::connect(&window, &TQORIRMainForm::firstActivationDone, &window, [&window, file] {
            QTimer::singleShot(300, &window, [&window, file] {
                window.ReadDeviceClick();
                // A moment to look at (or drive) the window before the picture.
                const int settle = qEnvironmentVariableIntValue("LUMARO_SCREENSHOT_DELAY_MS");
                QTimer::singleShot(settle > 0 ? settle : 300, &window, [&window, file] {
                    window.grab().save(file);
                    window.close();
                });
            });
        });
    }
    return app.exec();
}
