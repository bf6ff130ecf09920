#include "CliRun.h"

#include <memory>

#include <QJsonDocument>

#include "CliLogs.h"
#include "CliGas.h"
#include "CliOut.h"
#include "CliTexts.h"
#include "CliFirmware.h"
#include "CliService.h"
#include "ConnectionGuard.h"
#include "CliSensor.h"
#include "CliTable.h"
#include "DeviceUtils.h"
#include "RecordJson.h"
#include "SGDComms.h"
#include "Sequences.h"
#include "SimDetector.h"
#include "USBtoUART.h"

using CliOut::Failed;
using CliOut::PrintJson;

int RunPorts(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    const LinkResult r = FindBridgePorts();
    if (r != LR::Success)
        return Failed(out, err, LinkResultLine(r));
    std::vector<BridgePortEntry> entries;
    for (std::uint8_t port : BridgePorts.snapshot())
        entries.push_back({port, DeviceNameForPort(port)});
    if (args.json)
        PrintJson(out, QJsonDocument(BridgePortsJson(entries)));
    else
        CliOut::Write(out, BridgePortsText(entries));
    return kExitOk;
}

// info and read: one connection, identification with the model check, for
// read both pages with three tries each. What was read is printed also when
// a later step fails, so that a detector of another model still shows its
// identity.
int RunDevice(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    LoadCliTexts();
    DeviceInfo info{};
    SettingsPage settings{};
    SensorPage sensor{};
    bool haveInfo = false;
    IdentityDisplay display;
    display.show = [&](const DeviceInfo&) { haveInfo = true; };
    const LinkResult r = RunDeviceOperation(session.link, Operations::ReadDevice, [&](TComSGD& l) {
        LinkResult step = IdentifyDevice(l, info, display);
        if (step == LR::Success && args.command == CliCommand::Read && session.ctx.Cancelled())
            step = LR::Cancelled;
        if (step == LR::Success && args.command == CliCommand::Read)
            step = ReadPagesWithRetries(l, settings, sensor);
        return step;
    }, &session.ctx);

    const bool complete = r == LR::Success;
    if (args.command == CliCommand::Info || !complete) {
        if (haveInfo) {
            if (args.json && args.command == CliCommand::Info)
                PrintJson(out, QJsonDocument(DeviceInfoJson(info)));
            else if (args.json)
                PrintJson(out, QJsonDocument(QJsonObject{{QStringLiteral("DeviceInfo"), DeviceInfoJson(info)}}));
            else
                CliOut::Write(out, DeviceInfoText(info));
        }
    } else {
        // When calibration and bump test are due, as the window shows them after a read.
        const QDateTime now = QDateTime::currentDateTime();
        const DueDates due = ComputeDueDates(info.LifeCounter, PageImage{settings, sensor}, now, now);
        if (args.json) {
            QJsonObject o = ReadResultJson(info, settings, sensor);
            o.insert(QStringLiteral("Due"), DueDatesJson(due));
            PrintJson(out, QJsonDocument(o));
        } else {
            CliOut::Write(out, ReadResultText(info, settings, sensor, now) + DueDatesText(due));
        }
    }
    if (!complete)
        return Failed(out, err, LinkResultLine(r));
    return kExitOk;
}

void CliSession::Interrupt(CliPlatform::Interrupt kind)
{
    int none = 0;
    m_interruptStatus.compare_exchange_strong(none, CliPlatform::InterruptExitStatus(kind), std::memory_order_acq_rel);
    ctx.RequestCancel();
}

QString LinkResultLine(LinkResult r)
{
    return QStringLiteral("LinkResult %1: %2").arg(r).arg(LinkResultMeaning(r));
}

QString LinkResultLine(LinkResult r, const OperationContext& ctx)
{
    const QString detail = r == LR::VerifyFailed ? ctx.resultDetail() : QString();
    return detail.isEmpty() ? LinkResultLine(r) : LinkResultLine(r) + QStringLiteral(": ") + detail;
}

int RunCli(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    // Declared before the link so that it outlives every port that talks to
    // it.
    std::unique_ptr<SimDetector> sim;
    CliSession session;
    // Ctrl-C and SIGTERM cancel the command through its context: the step in
    // flight ends, a detector that was answering gets its sign-off.
    const CliPlatform::InterruptHook hook([&session](CliPlatform::Interrupt kind) { session.Interrupt(kind); });
    int status = kExitFailed;
    try {
        ClearExtraBridgePorts();
        SetOnlyExtraBridgePorts(false);
        if (args.simulate) {
            // Served inside this process: no pseudo-terminal needed, on any system.
            sim = std::make_unique<SimDetector>(SimOptions{}, SimTransport::InProcess);
            UseOnlyBridgePort(sim->slavePath());
        } else if (!args.portPath.isEmpty()) {
            UseOnlyBridgePort(args.portPath);
        }
        const CliCommandEntry* command = FindCliCommand(args.command);
        status = command ? command->run(args, session, out, err) : Failed(out, err, QStringLiteral("no command given"));
    } catch (const PlatformError& e) {
        const QString hint = PlatformErrorHint(e);
        status = Failed(out, err, hint.isEmpty() ? PlatformErrorLine(e) : PlatformErrorLine(e) + QStringLiteral(". ") + hint);
    } catch (const std::exception& e) {
        status = Failed(out, err, QString::fromLocal8Bit(e.what()).trimmed());
    }
    // gas-log ends by Ctrl-C as a rule and gives its own status.
    const int interrupted = session.interruptStatus();
    if (interrupted == 0 || args.command == CliCommand::GasLog || status == kExitUsage)
        return status;
    if (status == kExitOk)
        Failed(out, err, QStringLiteral("interrupted after the operation had completed"));
    return interrupted;
}
