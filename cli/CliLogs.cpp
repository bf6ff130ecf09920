/*
 * Reads the event log, the status log or the EEPROM from a connected detector and writes it as CSV
 * to a file or standard output. RunLogCommand picks the command; RunLog and RunEeprom then do the
 * device work inside RunDeviceOperation, and only after it has returned do they build the CSV and
 * pass it to WriteAndReport. An OperationRecordHold is attached during the device work and
 * outlives it, so that NoteFile can still add the written file's path to the operation's record.
 * Each step returns an exit status, which travels back unchanged to the caller.
 */
#include "CliLogs.h"

#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliOut.h"
#include "CliRun.h"
#include "CliTexts.h"
#include "ConnectionGuard.h"
#include "DeviceUtils.h"
#include "EventLog.h"
#include "FileWriter.h"
#include "Languages.h"
#include "LogDownloads.h"
#include "MessageTable.h"
#include "PlatformError.h"
#include "RecordJson.h"
#include "SGDComms.h"
#include "Settings.h"
#include "StatusLog.h"

namespace {

using CliOut::Failed;

// Without an output path the proposed name is placed in the current directory. A given path is
// returned as it stands, even "-", which the writing code tests for separately through
// ToStandardOutput.
QString TargetPath(const CliArgs& args, const QString& proposedName)
{
    return args.outputPath.isEmpty() ? QDir::current().filePath(proposedName) : args.outputPath;
}

// "-o -": the file goes to standard output.
bool ToStandardOutput(const CliArgs& args) { return args.outputPath == QLatin1String("-"); }

// ISO 8601 to whole seconds, such as 2024-03-05T14:07:09; an invalid time gives an empty string.
QString TimeText(const QDateTime& t)
{
    return t.toString(Qt::ISODate);
}

// One object per record, in the order given. Both the raw stamp and the time worked out from it
// are kept: StampTime needs the life counter and the moment of the download to place a stamp on
// the calendar, so a reader can still check the time against the raw value.
QJsonArray EventRecordsJson(const std::vector<EventRecord>& records, std::uint32_t life, const QDateTime& now)
{
    QJsonArray a;
    for (const EventRecord& e : records)
        a.append(QJsonObject{{QStringLiteral("Stamp"), JsonNumber(e.Stamp)},
                             {QStringLiteral("Time"), TimeText(StampTime(e.Stamp, life, now))},
                             {QStringLiteral("Duration"), JsonNumber(e.Duration)},
                             {QStringLiteral("Reading"), JsonNumber(e.Reading)},
                             {QStringLiteral("Alarms"), JsonNumber(e.Alarms)},
                             {QStringLiteral("Acknowledged"), JsonNumber(e.Acknowledged)}});
    return a;
}

// Same scheme as EventRecordsJson, with the status log's own fields; life and now must come from
// the same download as the records.
QJsonArray StatusRecordsJson(const std::vector<StatusRecord>& records, std::uint32_t life, const QDateTime& now)
{
    QJsonArray a;
    for (const StatusRecord& s : records)
        a.append(QJsonObject{{QStringLiteral("Stamp"), JsonNumber(s.Stamp)},
                             {QStringLiteral("Time"), TimeText(StampTime(s.Stamp, life, now))},
                             {QStringLiteral("Value"), JsonNumber(s.Value)},
                             {QStringLiteral("Detail"), JsonNumber(s.Detail)},
                             {QStringLiteral("Type"), JsonNumber(s.Type)}});
    return a;
}

// MessageTable texts of the operations, as the window names them.
constexpr int kEventLogOperation = 410;
constexpr int kStatusLogOperation = 417;
constexpr int kEepromOperation = 257;

// A file that cannot be written, as the window reports it, on one line: the
// operation's name, the path, the system's reason and what to try.
QString FileFailureLine(int operation, const FileError& e)
{
    // The hint is added as a second sentence only if there is one, so the line never ends in a
    // stray full stop and space.
    QString line = MessageText(operation) + QStringLiteral(": cannot write ") + PlatformErrorLine(e);
    const QString hint = PlatformErrorHint(e);
    if (!hint.isEmpty())
        line += QStringLiteral(". ") + hint;
    return line;
}

// Writes the file, then prints its path, or with --json the path and the
// records; with "-o -" the file itself is what standard output gets.
int WriteAndReport(const CliArgs& args, QTextStream& out, QTextStream& err, int operation, const QString& path,
                   const QByteArray& bytes, const QJsonObject& json)
{
    // This branch comes before the test for --json, so with "-o -" the JSON and the path are not
    // printed and the output holds nothing but the file's bytes.
    if (ToStandardOutput(args)) {
        // Said as any output that cannot be written is said.
        out.flush();
        // The stream was flushed above because FileWriter does not write through it: text still
        // waiting in its buffer would otherwise come out after the file.
        try {
            FileWriter file = FileWriter::ToStandardOutput();
            file.write(bytes);
            file.commit();
        } catch (const FileError& e) {
            return Failed(out, err, CliOut::FailureLine(e.message()));
        }
        return kExitOk;
    }
    try {
        // Nothing is printed until the write has succeeded, so a path on standard output means
        // that the file is there.
        WriteFileAtomically(path, bytes);
    } catch (const FileError& e) {
        return Failed(out, err, FileFailureLine(operation, e));
    }
    // Made absolute so that the path still holds for a caller working in another directory.
    const QString shown = QFileInfo(path).absoluteFilePath();
    if (args.json) {
        QJsonObject o = json;
        o.insert(QStringLiteral("File"), shown);
        CliOut::PrintJson(out, QJsonDocument(o));
    } else {
        // A file name may contain control characters, which would disturb a terminal or split the
        // line; the JSON branch keeps the path unescaped because JSON has its own escaping.
        CliOut::PrintLine(out, EscapeControlCharacters(shown));
    }
    return kExitOk;
}

// The file a command wrote becomes its operation's record's file; status is
// what writing it gave.
int NoteFile(OperationRecordHold& hold, const CliArgs& args, const QString& path, int status)
{
    // A failed write or standard output leaves no file to name, so the record's file is not set.
    if (status == kExitOk && !ToStandardOutput(args))
        hold.setFile(QFileInfo(path).absoluteFilePath());
    return status;
}

// An empty log counts as success, not as an error. With --json the caller still gets an object
// with the usual keys, File being null and Records an empty array; the note goes to the error
// stream, after a flush that puts the JSON out first.
int EmptyLog(const CliArgs& args, QTextStream& out, QTextStream& err, const QString& what)
{
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(QJsonObject{{QStringLiteral("File"), QJsonValue::Null},
                                                         {QStringLiteral("Records"), QJsonArray()}}));
    out.flush();
    CliOut::Note(args, err, QStringLiteral("The %1 holds no records; no file was written.").arg(what));
    return kExitOk;
}

// Downloads one log, selects its records and writes them. The download fills d with the image, the
// detector's info and its settings, all three of which are needed afterwards to select records,
// name the file and convert stamps. A failed link returns before any of them is used.
int RunLog(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err, LogKind kind)
{
    LoadCliTexts();
    LogDownload d;
    // The file is written only after the connection, so a failure on the
    // PC's side never skips the sign-off.
    const DeviceOperation& op = kind == LogKind::Event ? Operations::EventLog : Operations::StatusLog;
    // The operation's record waits for the file written from the log.
    OperationRecordHold hold;
    const LinkResult r = RunDeviceOperation(
        session.link, op,
        [&](TComSGD& l) {
            // Attached inside the callback, while the operation is running, though the hold itself
            // lives in the outer function until the file is written.
            hold.Attach();
            return DownloadLog(l, session.ctx, kind, d);
        },
        &session.ctx);
    if (r != LR::Success)
        return Failed(out, err, LinkResultLine(r));

    // Taken once, after the download, so that the file name, the CSV and the JSON times all rest
    // on the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    // The limit on stamps depends on the detector's model flags, so it can only be worked out once
    // the settings have been read.
    const std::uint32_t limit = StampLimit(d.settings.ModelFlags);
    if (kind == LogKind::Event) {
        const auto records = SelectEventRecords(d.image, limit);
        if (records.empty())
            return EmptyLog(args, out, err, QStringLiteral("event log"));
        const QString path = TargetPath(args, ProposedLogFileName(d.info, QStringLiteral("EVENT"), now));
        // WriteAndReport is an argument here, so it has finished, and its status is known, before
        // NoteFile decides whether to record the path.
        return NoteFile(hold, args, path, WriteAndReport(args, out, err, kEventLogOperation, path,
                                                         EventLogCsv(records, d.info, d.settings, false, now, EncodeForFiles),
                                                         {{QStringLiteral("Records"), EventRecordsJson(records, d.info.LifeCounter, now)}}));
    }
    const auto records = SelectStatusRecords(d.image, limit);
    if (records.empty())
        return EmptyLog(args, out, err, QStringLiteral("status log"));
    const QString path = TargetPath(args, ProposedLogFileName(d.info, QStringLiteral("STATUS"), now));
    return NoteFile(hold, args, path, WriteAndReport(args, out, err, kStatusLogOperation, path,
                                                     StatusLogCsv(records, d.info, d.settings, now, EncodeForFiles),
                                                     {{QStringLiteral("Records"), StatusRecordsJson(records, d.info.LifeCounter, now)}}));
}

// Unlike RunLog, it fixes the target path before connecting, so a proposed name carries the time
// the command began. The image has no empty case: a successful read is always written, and the
// JSON gives the block count instead of records.
int RunEeprom(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    LoadCliTexts();
    const QString path = TargetPath(args, ProposedEepromFileName(QDateTime::currentDateTime()));
    EepromRead e;
    OperationRecordHold hold;
    const LinkResult r = RunDeviceOperation(
        session.link, Operations::EepromRead,
        [&](TComSGD& l) {
            hold.Attach();
            return ReadEeprom(l, session.ctx, e);
        },
        &session.ctx);
    if (r != LR::Success) {
        QString line = LinkResultLine(r);
        // A negative failedBlock means that no particular block is to blame, and the link's
        // message stands alone. Block 0 is a valid number, hence the test for >= 0; a failure
        // there reads "EEPROM block 0 of" the total.
        if (e.failedBlock >= 0)
            line += QStringLiteral(" (EEPROM block %1 of %2 failed three times; no file was written)")
                        .arg(e.failedBlock)
                        .arg(kEepromBlocks);
        return Failed(out, err, line);
    }
    return NoteFile(hold, args, path, WriteAndReport(args, out, err, kEepromOperation, path, EepromDumpCsv(e.image),
                                                     {{QStringLiteral("Blocks"), kEepromBlocks}}));
}

}  // namespace

// Expects one of the three commands below; any other value is reported as a failure without
// touching the detector.
int RunLogCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    switch (args.command) {
    case CliCommand::EventLog: return RunLog(args, session, out, err, LogKind::Event);
    case CliCommand::StatusLog: return RunLog(args, session, out, err, LogKind::Status);
    case CliCommand::Eeprom: return RunEeprom(args, session, out, err);
    default: return Failed(out, err, QStringLiteral("not a log command"));
    }
}
