/*
 * Runs commands that change or test a detector and reports how they ended. RunServiceCommand picks
 * the case, settles operands and consent before the link is used, passes the sequence to
 * RunDeviceOperation with the session's context, and turns the LinkResult into a line and an exit
 * status through Done or Failed. Hibernate and configure take more steps, so they have functions
 * of their own that give callbacks to a shared flow and keep what these deliver.
 */
#include "CliService.h"

#include <QJsonDocument>
#include <QJsonObject>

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
// No tag is 0, which TestOutputTag returns for an unknown word; a new row has to keep to that.
constexpr OutputName kOutputs[] = {{"beep", 1}, {"rled", 2}, {"lled", 3}, {"vibrator", 4}};

using CliOut::Failed;

// What a command did, as a sentence or with --json as an object.
int Done(const CliArgs& args, QTextStream& out, const QString& line, const QJsonObject& json)
{
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(json));
    else
        CliOut::PrintLine(out, line);
    return kExitOk;
}

QJsonObject Flag(const char* name)
{
    return QJsonObject{{QLatin1String(name), true}};
}

// Compares the whole word with its case: "lled" gives 3, "LLED" gives 0.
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
    // Counts UTF-16 units: a text of 16 passes, one of 17 does not, and an empty one goes through
    // and gives empty bytes.
    if (text.size() > kLogoLength)
        return false;
    // toLatin1 cannot keep a character above 0xFF, so such a text is refused before the
    // conversion: é (U+00E9) passes, € (U+20AC) does not.
    for (QChar c : text)
        if (c.unicode() > 0xFF || !c.isPrint())
            return false;
    bytes = text.toLatin1();
    return true;
}

// Gives the flow a phase runner and a question, then maps its end to a message. A declined
// question is a failed operation with exit status 1, unlike the missing terminal, which
// RunServiceCommand turns away with 2.
int RunHibernate(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    HibernateFlow flow;
    LinkResult failure = LR::Success;
    // Each phase is a device operation of its own under the session's context. The last phase's
    // result stays in failure, because HibernateEnd says that something failed but not why.
    flow.runPhase = [&](HibernatePhase phase, const std::function<LinkResult(TComSGD&)>& commands) {
        LinkResult r = RunDeviceOperation(session.link, HibernatePhaseOperation(phase), commands, &session.ctx);
        // Translated before it is stored, so the flow and the final error line see the same
        // result.
        if (phase == HibernatePhase::PowerMode)
            r = HibernateReportResult(r);
        failure = r;
        return std::optional<LinkResult>(r);
    };
    flow.confirm = [&] { return AskOnTerminal(err, QStringLiteral("Hibernate the detector?")); };
    bool confirmed = args.yes;
    // The :: is needed: inside this namespace the plain name finds this very function, which hides
    // the shared one.
    switch (::RunHibernate(flow, confirmed)) {
    case HibernateEnd::Sent:
        return Done(args, out, QStringLiteral("The detector hibernates."), Flag("Hibernated"));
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
    hooks.display.show = [&](const DeviceInfo& read) { info = read; };
    // Each call overwrites the pages, so the last ones delivered are those printed after success.
    hooks.pagesRead = [&](const PageImage& pages) { now = pages; };
    const LinkResult r = ConfigureFromFile(session.link, session.ctx, file, hooks);
    if (r != LR::Success)
        return Failed(out, err, LinkResultLine(r, session.ctx));
    // What the detector holds now, as read back after the write.
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(ReadResultJson(info, now.Settings, now.Sensor)));
    else
        CliOut::Write(out, ReadResultText(info, now.Settings, now.Sensor, QDateTime::currentDateTime()));
    return kExitOk;
}

}  // namespace

bool AskOnTerminal(QTextStream& err, const QString& question)
{
    err << question << " [y/N] ";
    // The question has no line end and sits in the stream's buffer; without the flush the wait
    // below could start before it shows.
    err.flush();
    QString answer;
    // An empty line or a failed read is a no. Blanks before the answer are dropped, so " Yes"
    // counts as a yes.
    return CliPlatform::ReadInputLine(answer) && answer.trimmed().startsWith(QLatin1Char('y'), Qt::CaseInsensitive);
}

bool MayAsk(const CliArgs& args)
{
    return args.yes || CliPlatform::StdinIsTerminal();
}

// A LinkResult other than zero counts as a failure in the tests of r below. Within a case the
// order matters: operand and consent checks return before RunDeviceOperation, so a refused command
// line leaves the detector alone.
int RunServiceCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    TComSGD& link = session.link;
    LinkResult r = LR::Success;
    switch (args.command) {
    case CliCommand::Hibernate:
        if (!MayAsk(args))
            return CliOut::UsageError(err, args, QStringLiteral("hibernate asks before it sends: give --yes, or run it on a terminal"));
        return RunHibernate(args, session, out, err);

    case CliCommand::TurnOff:
        r = TurnOffReportResult(
            RunDeviceOperation(link, Operations::TurnOff, [](TComSGD& l) { return TurnOff(l, {}); }, &session.ctx));
        return r ? Failed(out, err, LinkResultLine(r))
                 : Done(args, out, QStringLiteral("The detector is turned off."), Flag("TurnedOff"));

    case CliCommand::TestOutput: {
        const int tag = TestOutputTag(args.operand);
        if (tag == 0)
            return CliOut::UsageError(err, args, QStringLiteral("unknown output %1 (beep, rled, lled or vibrator)").arg(args.operand));
        r = RunDeviceOperation(
            link, Operations::OutputTest,
            [&](TComSGD& l) { return TestOutputAndHold(l, session.ctx, OutputTestCode(tag)); }, &session.ctx);
        return r ? Failed(out, err, LinkResultLine(r))
                 : Done(args, out, QStringLiteral("Output tested: %1").arg(args.operand),
                        {{QStringLiteral("Output"), args.operand}, {QStringLiteral("Tested"), true}});
    }

    case CliCommand::Logo: {
        QByteArray logo;
        if (!LogoBytes(args.operand, logo))
            return CliOut::UsageError(err, args, QStringLiteral("the logo holds at most %1 printable Latin-1 characters").arg(kLogoLength));
        r = RunDeviceOperation(
            link, Operations::Logo, [&](TComSGD& l) { return WriteAndCommitLogo(l, logo); }, &session.ctx);
        return r ? Failed(out, err, LinkResultLine(r, session.ctx))
                 : Done(args, out, QStringLiteral("Logo written: %1").arg(args.operand),
                        {{QStringLiteral("LogoText"), args.operand}, {QStringLiteral("Written"), true}});
    }

    case CliCommand::ResetLogs:
        // Clearing the logs destroys what the detector recorded.
        if (!MayAsk(args))
            return CliOut::UsageError(err, args, QStringLiteral("reset-logs clears the detector's logs: give --yes, or run it on a terminal"));
        // With --yes the short circuit skips the question; a no ends with exit status 1 and the
        // link unused.
        if (!args.yes && !AskOnTerminal(err, QStringLiteral("Clear the event log and the status log of the detector?")))
            return Failed(out, err, QStringLiteral("Log reset not confirmed; nothing was sent."));
        r = RunDeviceOperation(link, Operations::LogReset, [](TComSGD& l) { return ResetAllLogs(l, {}); }, &session.ctx);
        return r ? Failed(out, err, LinkResultLine(r))
                 : Done(args, out, QStringLiteral("Event log and status log cleared."),
                        {{QStringLiteral("EventLogCleared"), true}, {QStringLiteral("StatusLogCleared"), true}});

    case CliCommand::CalibrateStart:
        r = CalibrationReportResult(RunDeviceOperation(
            link, Operations::CalibrationStart, [](TComSGD& l) { return StartCalibration(l, {}); }, &session.ctx));
        return r ? Failed(out, err, LinkResultLine(r))
                 : Done(args, out, QStringLiteral("Calibration started."), Flag("CalibrationStarted"));

    case CliCommand::Configure:
        return RunConfigure(args, session, out, err);

    default:
        break;
    }
    // Reached when a command is sent here that has no case above.
    return Failed(out, err, QStringLiteral("not a service command"));
}
