#include "CliService.h"

#include <QJsonDocument>

#include "CliOut.h"
#include "CliPlatform.h"
#include "CliRun.h"
#include "CliTexts.h"
#include "ConfigFile.h"
#include "DeviceUtils.h"
#include "RecordJson.h"
#include "SGDComms.h"
#include "ServiceFunctions.h"

namespace {

constexpr int kLogoLength = 16;

struct OutputName {
    const char* word;
    int tag;  // the Tag of the window's test button
};
constexpr OutputName kOutputs[] = {{"beep", 1}, {"rled", 2}, {"lled", 3}, {"vibrator", 4}};

using CliOut::Failed;

int Refused(QTextStream& err, const QString& line)
{
    err << "lumaro-cli: " << EscapeControlCharacters(line) << '\n';
    err.flush();
    return kExitUsage;
}

int Done(QTextStream& out, const QString& line)
{
    CliOut::PrintLine(out, line);
    return kExitOk;
}

// Asks on the terminal; anything but an answer starting with y is a no, and
// so is Ctrl-C during the wait.
bool AskOnTerminal(QTextStream& err, const QString& question)
{
    err << question << " [y/N] ";
    err.flush();
    QString answer;
    return CliPlatform::ReadInputLine(answer) && answer.trimmed().startsWith(QLatin1Char('y'), Qt::CaseInsensitive);
}

// The question of a command that asks, or nothing when it may go on: --yes,
// or a terminal to ask on. Without either, nothing may be sent.
bool MayAsk(const CliArgs& args)
{
    return args.yes || CliPlatform::StdinIsTerminal();
}

int TestOutputTag(const QString& word)
{
    for (const OutputName& o : kOutputs)
        if (word == QLatin1String(o.word))
            return o.tag;
    return 0;
}

// The logo as the window's edit takes it: at most 16 characters of the
// detector's 8-bit character set, no control characters.
bool LogoBytes(const QString& text, QByteArray& bytes)
{
    if (text.size() > kLogoLength)
        return false;
    for (QChar c : text)
        if (c.unicode() > 0xFF || !c.isPrint())
            return false;
    bytes = text.toLatin1();
    return true;
}

int RunHibernate(const CliArgs& args, TComSGD& link, QTextStream& out, QTextStream& err)
{
    HibernateFlow flow;
    LinkResult failure = LR::Success;
    flow.runPhase = [&](HibernatePhase phase, const std::function<LinkResult(TComSGD&)>& commands) {
        LinkResult r = WithConnection(link, commands);
        if (phase == HibernatePhase::PowerMode)
            r = HibernateReportResult(r);
        failure = r;
        return std::optional<LinkResult>(r);
    };
    flow.confirm = [&] { return AskOnTerminal(err, QStringLiteral("Hibernate the detector?")); };
    bool confirmed = args.yes;
    switch (::RunHibernate(flow, confirmed)) {
    case HibernateEnd::Sent:
        return Done(out, QStringLiteral("The detector hibernates."));
    case HibernateEnd::NotCapable:
        return Failed(out, err, QStringLiteral("The detector does not support hibernation; nothing was sent."));
    case HibernateEnd::Declined:
        return Failed(out, err, QStringLiteral("Hibernation not confirmed; nothing was sent."));
    case HibernateEnd::ReadFailed:
    case HibernateEnd::Failed:
    case HibernateEnd::NotRun:
        break;
    }
    return Failed(out, err, LinkResultLine(failure));
}

int RunConfigure(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    LoadCliTexts();
    // A file that cannot be read ends the command before the link is opened.
    const PageImage file = ConfigFileImage(ReadConfigFile(args.operand));
    DeviceInfo info{};
    PageImage now{};
    ConfigureHooks hooks;
    hooks.identify = [&](TComSGD& l, DeviceInfo& read) {
        const LinkResult r = IdentifyModel(l, read);
        info = read;
        return r;
    };
    hooks.pagesRead = [&](const PageImage& pages) { now = pages; };
    const LinkResult r = ConfigureFromFile(session.link, session.ctx, file, hooks);
    if (r != LR::Success)
        return Failed(out, err, LinkResultLine(r));
    // What the detector holds now, as read back after the write.
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(ReadResultJson(info, now.Settings, now.Sensor)));
    else
        CliOut::Write(out, ReadResultText(info, now.Settings, now.Sensor, QDateTime::currentDateTime()));
    return kExitOk;
}

}  // namespace

int RunServiceCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    TComSGD& link = session.link;
    LinkResult r = LR::Success;
    switch (args.command) {
    case CliCommand::Hibernate:
        if (!MayAsk(args))
            return Refused(err, QStringLiteral("hibernate asks before it sends: give --yes, or run it on a terminal"));
        return RunHibernate(args, link, out, err);

    case CliCommand::TurnOff:
        r = TurnOffReportResult(WithConnection(link, [](TComSGD& l) { return TurnOff(l, {}); }));
        return r ? Failed(out, err, LinkResultLine(r)) : Done(out, QStringLiteral("The detector is turned off."));

    case CliCommand::TestOutput: {
        const int tag = TestOutputTag(args.operand);
        if (tag == 0)
            return Refused(err, QStringLiteral("unknown output %1 (beep, rled, lled or vibrator)").arg(args.operand));
        r = WithConnection(link, [&](TComSGD& l) { return TestOutputAndHold(l, session.ctx, OutputTestCode(tag)); });
        return r ? Failed(out, err, LinkResultLine(r)) : Done(out, QStringLiteral("Output tested: %1").arg(args.operand));
    }

    case CliCommand::Logo: {
        QByteArray logo;
        if (!LogoBytes(args.operand, logo))
            return Refused(err, QStringLiteral("the logo holds at most %1 printable Latin-1 characters").arg(kLogoLength));
        r = WithConnection(link, [&](TComSGD& l) { return WriteAndCommitLogo(l, logo); });
        return r ? Failed(out, err, LinkResultLine(r)) : Done(out, QStringLiteral("Logo written: %1").arg(args.operand));
    }

    case CliCommand::ResetLogs:
        // Clearing the logs destroys what the detector recorded.
        if (!MayAsk(args))
            return Refused(err, QStringLiteral("reset-logs clears the detector's logs: give --yes, or run it on a terminal"));
        if (!args.yes && !AskOnTerminal(err, QStringLiteral("Clear the event log and the status log of the detector?")))
            return Failed(out, err, QStringLiteral("Log reset not confirmed; nothing was sent."));
        r = WithConnection(link, [](TComSGD& l) { return ResetAllLogs(l, {}); });
        return r ? Failed(out, err, LinkResultLine(r)) : Done(out, QStringLiteral("Event log and status log cleared."));

    case CliCommand::CalibrateStart:
        r = CalibrationReportResult(WithConnection(link, [](TComSGD& l) { return StartCalibration(l, {}); }));
        return r ? Failed(out, err, LinkResultLine(r)) : Done(out, QStringLiteral("Calibration started."));

    case CliCommand::Configure:
        return RunConfigure(args, session, out, err);

    default:
        break;
    }
    return Failed(out, err, QStringLiteral("not a service command"));
}
