// lumaro: the service and configuration window for the detectors.
//
//   lumaro                    search the attached cradles' bridges
//   lumaro --simulate         a built-in simulated detector is the one bridge
//   lumaro --port PATH        PATH is the one bridge port
//   lumaro --screenshot FILE  read the detector, save a picture of the window
//                             to FILE and end (boxes go to standard error)
//
// Exit status: 0, 1 when the simulated detector cannot start or the picture
// cannot be saved, 2 for a command line that is not usable (with the usage).
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include "AppIcon.h"
#include "ConsolePrompts.h"
#include "DeviceUtils.h"
#include "FileWriter.h"
#include "GlobalUtils.h"
#include "HistorySession.h"
#include "OperationRecording.h"
#include "Mains.h"
#include "Prompts.h"
#include "SimDetector.h"
#include "SingleInstance.h"
#include "USBtoUART.h"
#include "WorkingFolder.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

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

const char kUsage[] =
    "Usage: lumaro [--simulate | --port PATH] [--screenshot FILE]\n"
    "       lumaro --help | --version\n"
    "\n"
    "  --simulate         work with the built-in simulated detector\n"
    "  --port PATH        use the serial device PATH as the one bridge port\n"
    "  --screenshot FILE  read the detector, save a picture of the window to FILE\n"
    "                     and end\n"
    "\n"
    "Exit status: 0 success, 1 the picture or the simulator failed, 2 bad arguments.\n";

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
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMARO_VERSION));
}

// Started in a folder with its own Language folder (a run folder), the window
// works there. An installed window started elsewhere, as from the desktop
// menu, works in the user's data folder, prepared from the installation's
// language files; a folder that cannot be prepared is said, and the current
// folder stands in.
void EnterWorkingFolder(Prompts& prompts)
{
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(LUMARO_DATA_FROM_BIN));
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString folder = ChooseWorkingFolder(QDir::currentPath(), shipped, perUser);
    if (folder == QDir::currentPath())
        return;
    QString error;
    if (!PrepareWorkingFolder(folder, shipped, &error) || !QDir::setCurrent(folder))
        prompts.message(QStringLiteral("QOR Tavrin"),
                        QStringLiteral("The working folder %1 cannot be used (%2); the current folder is used.")
                            .arg(QDir::toNativeSeparators(folder), error.isEmpty() ? QStringLiteral("no access") : error),
                        Prompts::Icon::Warning);
}

// A relative path given on the command line names a file of the folder the
// program was started in, also after it changed to its working folder. A
// device name without a folder ("COM3") is left as it is.
QString StartFolderPath(const QString& path)
{
    if (QDir::isAbsolutePath(path) || !path.contains(QLatin1Char('/')))
        return path;
    return QFileInfo(path).absoluteFilePath();
}

// One line on standard error, whatever a path in it holds.
void PrintError(const QString& text)
{
    std::fprintf(stderr, "lumaro: %s\n", EscapeControlCharacters(text).toLocal8Bit().constData());
    std::fflush(stderr);
}

// Why the command line cannot be used; empty when it can.
QString CommandLineProblem(QCommandLineParser& parser, const Options& options, const QStringList& arguments)
{
    if (!parser.parse(arguments))
        return parser.errorText();
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unknown argument %1").arg(parser.positionalArguments().first());
    if (parser.values(options.port).size() > 1)
        return QStringLiteral("--port may be given only once");
    if (parser.isSet(options.port) && parser.value(options.port).isEmpty())
        return QStringLiteral("--port needs a device path");
    if (parser.isSet(options.port) && parser.isSet(options.simulate))
        return QStringLiteral("--port and --simulate exclude each other");
    if (parser.values(options.screenshot).size() > 1)
        return QStringLiteral("--screenshot may be given only once");
    if (parser.isSet(options.screenshot) && parser.value(options.screenshot).isEmpty())
        return QStringLiteral("--screenshot needs a file name");
    return {};
}

// The picture replaces FILE only when it is complete; its format follows the
// file's suffix (PNG when it has none).
bool SavePicture(QWidget& window, const QString& file, QString* error)
{
    const QByteArray suffix = QFileInfo(file).suffix().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!window.grab().save(&buffer, suffix.isEmpty() ? "PNG" : suffix.constData())) {
        *error = QStringLiteral("no picture of the format \"%1\" can be written").arg(QString::fromLatin1(suffix));
        return false;
    }
    try {
        WriteFileAtomically(file, bytes);
    } catch (const FileError& e) {
        *error = PlatformErrorReason(e);
        return false;
    }
    return true;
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

    // Checked before anything else: a command line that cannot be used says
    // so and ends, without a window system and without the instance guard.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    SetUpParser(parser, options);
    if (const QString problem = CommandLineProblem(parser, options, arguments); !problem.isEmpty()) {
        PrintError(problem);
        std::fprintf(stderr, "\n%s", kUsage);
        return kExitUsage;
    }
    const bool unattended = parser.isSet(options.screenshot);

    // Before anything else: one running program at a time.
    SingleInstanceGuard guard;
    if (!guard.tryAcquire()) {
        QApplication app(argc, argv);
        // An unattended run that takes no picture has failed.
        if (unattended) {
            PrintError(SecondInstanceMessage());
            return kExitFailed;
        }
        QtPrompts(nullptr).message(QStringLiteral("QOR Tavrin"), SecondInstanceMessage(), Prompts::Icon::None);
        return 0;
    }

    QApplication app(argc, argv);
    SetApplicationNames();
    QApplication::setWindowIcon(ApplicationIcon());
    // The application title "QOR Tavrin" is not made Qt's display name: the
    // window systems append that to every window caption, and the main
    // window's caption must read exactly as it is set.

    // An unattended run must not wait for a click: its boxes go to standard error.
    ConsolePrompts console;
    QtPrompts startBoxes(nullptr);
    Prompts& startPrompts = unattended ? static_cast<Prompts&>(console) : startBoxes;

    // Paths of the command line are taken from the start folder.
    const QString screenshotFile = unattended ? QFileInfo(parser.value(options.screenshot)).absoluteFilePath() : QString();
    const QString portPath = StartFolderPath(parser.value(options.port));
    EnterWorkingFolder(startPrompts);

    std::unique_ptr<SimDetector> simulated;
    QString note;
    constexpr int kSimulatedNoteText = 561;  // "simulated detector"
    if (parser.isSet(options.simulate)) {
        try {
            // Served inside this process: no pseudo-terminal needed, on any system.
            simulated = std::make_unique<SimDetector>(SimOptions{}, SimTransport::InProcess);
        } catch (const std::exception& e) {
            // The detector's thread could not start: say so and end.
            startPrompts.message(QStringLiteral("QOR Tavrin"),
                                 QStringLiteral("The simulated detector cannot start: %1").arg(QString::fromLocal8Bit(e.what())),
                                 Prompts::Icon::Error);
            return kExitFailed;
        }
        UseOnlyBridgePort(simulated->slavePath());
    } else if (parser.isSet(options.port)) {
        UseOnlyBridgePort(portPath);
        note = QStringLiteral("port %1").arg(EscapeControlCharacters(parser.value(options.port)));
    }

    TQORIRMainForm window(unattended ? &console : nullptr);
    // The window's run is one session of the history (on the database and
    // server its settings name): every operation is recorded as it ends,
    // off the window's thread; what is queued is written as it ends.
    OperationRecording::Start(HistorySession::OptionsFromSettings(), simulated != nullptr);
    struct StopRecording {
        ~StopRecording() { OperationRecording::Stop(); }
    } stopRecording;
    if (simulated)
        window.SetCaptionNoteText(kSimulatedNoteText);
    else
        window.SetCaptionNote(note);
    window.show();

    bool pictureFailed = false;
    if (unattended) {
        const QString file = screenshotFile;
        QObject::connect(&window, &TQORIRMainForm::firstActivationDone, &window, [&window, &pictureFailed, file] {
            QTimer::singleShot(300, &window, [&window, &pictureFailed, file] {
                window.ReadDeviceClick();
                // A moment to look at (or drive) the window before the picture.
                const int settle = qEnvironmentVariableIntValue("LUMARO_SCREENSHOT_DELAY_MS");
                QTimer::singleShot(settle > 0 ? settle : 300, &window, [&window, &pictureFailed, file] {
                    QString error;
                    if (!SavePicture(window, file, &error)) {
                        pictureFailed = true;
                        PrintError(QStringLiteral("the picture could not be saved in %1: %2").arg(file, error));
                    }
                    window.close();
                });
            });
        });
    }
    const int status = app.exec();
    return pictureFailed ? kExitFailed : status;
}
