// lumaro: the service and configuration window for the detectors.
//
//   lumaro                    search the attached cradles' bridges
//   lumaro --simulate         a built-in simulated detector is the one bridge
//   lumaro --port PATH        PATH is the one bridge port
//   lumaro --screenshot FILE  (with --simulate) read the detector, save a
//                             picture of the window to FILE and end
#include <cstring>
#include <exception>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "Mains.h"
#include "Prompts.h"
#include "SimDetector.h"
#include "SingleInstance.h"
#include "USBtoUART.h"

namespace {

struct Options {
    QCommandLineOption simulate{QStringLiteral("simulate"), QStringLiteral("Work with the built-in simulated detector.")};
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Use the serial device PATH as the one bridge port."),
                            QStringLiteral("PATH")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Read the detector, save a picture of the window and end."),
                                  QStringLiteral("FILE")};
};

void SetUpParser(QCommandLineParser& parser, const Options& options)
{
    parser.setApplicationDescription(QStringLiteral("Service and configuration of QOR single-gas detectors."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.simulate, options.port, options.screenshot});
}

// --help and --version answer without a window system, so they work on any
// terminal, also one without a display.
bool AsksForTextOnly(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* word : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], word) == 0)
                return true;
    }
    return false;
}

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("lumaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1.2"));
}

} // namespace

int main(int argc, char* argv[])
{
    const Options options;
    if (AsksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        SetApplicationNames();
        QCommandLineParser parser;
        SetUpParser(parser, options);
        parser.process(app);  // prints the text and ends the process
        return 0;
    }

    // Before anything else: one running program at a time.
    SingleInstanceGuard guard;
    if (!guard.tryAcquire()) {
        QApplication app(argc, argv);
        QtPrompts(nullptr).message(QStringLiteral("QOR Tavrin"), SecondInstanceMessage(), Prompts::Icon::None);
        return 0;
    }

    QApplication app(argc, argv);
    SetApplicationNames();
    // The application title "QOR Tavrin" is not made Qt's display name: the
    // window systems append that to every window caption, and the main
    // window's caption must read exactly as it is set.

    QCommandLineParser parser;
    SetUpParser(parser, options);
    parser.process(app);
    const QCommandLineOption& simulate = options.simulate;
    const QCommandLineOption& port = options.port;
    const QCommandLineOption& screenshot = options.screenshot;

    std::unique_ptr<SimDetector> simulated;
    QString note;
    if (parser.isSet(simulate)) {
        try {
            simulated = std::make_unique<SimDetector>();
        } catch (const std::exception& e) {
            // No pseudo-terminals on this system (or none left): say so and end.
            QtPrompts(nullptr).message(QStringLiteral("QOR Tavrin"),
                                       QStringLiteral("The simulated detector cannot start: %1").arg(QString::fromLocal8Bit(e.what())),
                                       Prompts::Icon::Error);
            return 1;
        }
        UseOnlyBridgePort(simulated->slavePath());
        note = QStringLiteral("simulated detector");
    } else if (parser.isSet(port)) {
        UseOnlyBridgePort(parser.value(port));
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
