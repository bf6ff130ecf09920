// lumaro-cli: scripted service work on a QOR detector over the same link code
// as the window.
#include <cstdio>
#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include "CliArgs.h"
#include "CliDocs.h"
#include "CliOut.h"
#include "CliPlatform.h"
#include "CliRun.h"
#include "DeviceUtils.h"
#include "GlobalUtils.h"
#include "HistorySession.h"
#include "OperationRecording.h"

namespace {

int Run(QTextStream& out, QTextStream& err)
{
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // Hidden: the build writes the manual page and the completions with it.
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--print-docs")) {
        const QString document = CliDocument(arguments.at(1));
        if (document.isEmpty())
            return kExitUsage;
        CliOut::Write(out, document);
        return kExitOk;
    }
    const CliArgs args = ParseCliArgs(arguments);
    if (!args.error.isEmpty())
        return CliOut::UsageError(err, args, args.error);
    // One command is one session of the history: its operations are
    // recorded as they end, written off the link's thread, and what is
    // queued is written before the process ends (also after Ctrl-C or
    // SIGTERM, which end the command, not the process). A history that
    // cannot be written is said once, on standard error.
    if (AppFolder.isEmpty())
        AppFolder = GetAppFolder();
    OperationRecording::Start(HistorySession::OptionsFromSettings(), args.simulate);
    const int status = RunCli(args, out, err);
    out.flush();
    for (const QString& warning : OperationRecording::Stop()) {
        err << "lumaro-cli: " << EscapeControlCharacters(warning) << '\n';
        err.flush();
    }
    return status;
}

// Whether the command draws (certificate: the PDF's fonts need a
// QGuiApplication, on the offscreen platform unless the user named one).
bool NeedsGui(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "certificate") == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    CliPlatform::IgnoreBrokenPipeSignal();
    std::unique_ptr<QCoreApplication> app;
    if (NeedsGui(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    StandardOutputDevice stdoutDevice;
    QTextStream out(&stdoutDevice);
    QTextStream err(stderr);
    int status = Run(out, err);
    out.flush();
    if (stdoutDevice.failed()) {
        err << "lumaro-cli: " << EscapeControlCharacters(CliOut::FailureLine(stdoutDevice.failureReason())) << '\n';
        err.flush();
        if (status == kExitOk)
            status = kExitFailed;
    }
    return status;
}
