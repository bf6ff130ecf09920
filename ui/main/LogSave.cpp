/*
 * Saves what is read from the detector as CSV files. A log is downloaded first, and the path is
 * asked for only when there are rows to write; the EEPROM dump asks for its path before it
 * connects. In both, the steps given to RunConnected fill local variables that are used after it
 * returns, and WriteChosenFile does the writing. The OperationRecordHold is attached within the
 * steps but lives on after them, so that the file's path can still be added to the record.
 */
#include "LogSave.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>

#include "EventLog.h"
#include "FileWriter.h"
#include "Languages.h"
#include "PlatformError.h"
#include "ResultReport.h"
#include "Settings.h"
#include "StatusLog.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QString kCsvFilter = QStringLiteral("Data file|*.csv");
const QString kCsvSuffix = QStringLiteral("csv");

// What tells the two logs apart in the window.
struct LogTexts {
    int operation;     // operation name
    int dialogTitle;   // title of the save dialog
    int emptyText;     // information box of a log without records
    int emptyCaption;
    QString folderKey;
    QString infix;
};

LogTexts TextsOf(LogKind kind)
{
    // The values follow the member order of LogTexts: for the event log, 410 names the operation,
    // 413 titles the save dialog, and 491 and 221 are the text and caption of the box for an empty
    // log.
    if (kind == LogKind::Event)
        return {410, 413, 491, 221, QStringLiteral("EVENTLOG"), QStringLiteral("EVENT")};
    return {417, 418, 103, 418, QStringLiteral("STATUSLOG"), QStringLiteral("STATUS")};
}

// Shows the operation's progress on the status line while it runs.
class ProgressOnStatusLine {
public:
    ProgressOnStatusLine(PanelHost& host, const QString& name)
    {
        m_connection = QObject::connect(&host.runner(), &OperationRunner::progress, &host.runner(),
                                        [&host, name](qint64 done, qint64 total, const QString&) {
                                            // A total of zero shows nothing and is never divided
                                            // by. The division drops the fraction: 3 of 8 gives
                                            // 300 / 8 = 37 percent.
                                            if (total > 0)
                                                host.ShowStatus(kWhite, kBlack,
                                                                StartStatusText(name) + QLatin1Char(' ')
                                                                    + QString::number(done * 100 / total)
                                                                    + QLatin1Char('%'));
                                        });
    }
    // The runner outlives this object; without the disconnect, later operations would still show
    // progress under this name.
    ~ProgressOnStatusLine() { QObject::disconnect(m_connection); }

private:
    QMetaObject::Connection m_connection;
};

}  // namespace

bool WriteChosenFile(PanelHost& host, const QString& path, const QByteArray& bytes, const QString& folderKey,
                     const QString& operationName, OperationRecordHold* hold)
{
    bool written = true;
    try {
        WriteFileAtomically(path, bytes);
        // Reached only when the write did not throw, so the record never names a file that failed.
        if (hold) hold->setFile(QFileInfo(path).absoluteFilePath());
    } catch (const FileError& e) {
        OperationOutcome outcome;
        // A file error takes the same reporting route as a link error; the failure member carries
        // what went wrong with the file.
        outcome.result = LR::PortError;
        outcome.failure = FailureOf(e);
        host.FinishOperation(outcome, operationName);
        written = false;
    }
    SetFolder(folderKey, QFileInfo(path).absolutePath());
    return written;
}

void RunLogSave(PanelHost& host, LogKind kind)
{
    const LogTexts texts = TextsOf(kind);
    const QString name = host.Text(texts.operation);
    LogDownload d;
    // The operation's record waits for the file saved from the log.
    OperationRecordHold hold;
    std::optional<LinkResult> r;
    {
        const ProgressOnStatusLine progress(host, name);
        const DeviceOperation& op = kind == LogKind::Event ? Operations::EventLog : Operations::StatusLog;
        // The steps hold references to d and hold, so they must have ended by the time
        // RunConnected returns.
        r = host.RunConnected(texts.operation, op, [&host, kind, &d, &hold](TComSGD& l, OperationContext& ctx) {
            hold.Attach();
            const LinkResult result = DownloadLog(l, ctx, kind, d, host.identityDisplay());
            // The window takes the new pages here, so they stay shown even if the save dialog is
            // cancelled later.
            if (result == LR::Success)
                TakeAndShowPages(host, PageImage{d.settings, d.sensor});
            return result;
        });
    }
    if (!r || *r != LR::Success)
        return;

    // One time serves both the file's contents and its proposed name, so that the two agree.
    const QDateTime now = QDateTime::currentDateTime();
    const std::uint32_t limit = StampLimit(d.settings.ModelFlags);
    QByteArray file;
    if (kind == LogKind::Event) {
        const auto records = SelectEventRecords(d.image, limit);
        if (!records.empty())
            file = EventLogCsv(records, d.info, d.settings, host.factoryMode(), now, EncodeForFiles);
    } else {
        const auto records = SelectStatusRecords(d.image, limit);
        if (!records.empty())
            file = StatusLogCsv(records, d.info, d.settings, now, EncodeForFiles);
    }
    // No selected records leave file untouched, so an empty array stands for an empty log.
    if (file.isEmpty()) {
        host.prompts().message(host.Text(texts.emptyCaption), host.Text(texts.emptyText),
                               Prompts::Icon::Information, Prompts::Buttons::Ok);
        return;
    }
    const QString path = host.prompts().saveFile(host.Text(texts.dialogTitle), GetFolder(texts.folderKey),
                                                 ProposedLogFileName(d.info, texts.infix, now), kCsvFilter,
                                                 kCsvSuffix);
    if (path.isEmpty())
        return;
    WriteChosenFile(host, path, file, texts.folderKey, name, &hold);
}

void RunEepromRead(PanelHost& host)
{
    // Tested before the save dialog, so that nobody chooses a file only to be refused afterwards.
    if (host.busy()) {
        host.RefuseWhileBusy();
        return;
    }
    const QString key = QStringLiteral("EEPROM");
    const QString path = host.prompts().saveFile(host.Text(411), GetFolder(key),
                                                 ProposedEepromFileName(QDateTime::currentDateTime()), kCsvFilter,
                                                 kCsvSuffix);
    if (path.isEmpty())
        return;
    const QString name = host.Text(257);
    EepromRead dump;
    OperationRecordHold hold;
    std::optional<LinkResult> r;
    {
        const ProgressOnStatusLine progress(host, name);
        OperationStyle style;
        // Keeps the window's hibernate confirmation, which the operation frame drops when this
        // flag is set.
        style.clearHibernate = false;
        r = host.RunConnected(
            257, Operations::EepromRead,
            [&dump, &hold](TComSGD& l, OperationContext& ctx) {
                hold.Attach();
                return ReadEeprom(l, ctx, dump);
            },
            style);
    }
    // Without a result the chosen folder is not remembered, unlike after a failed read.
    if (!r)
        return;
    if (*r == LR::Success) {
        WriteChosenFile(host, path, EepromDumpCsv(dump.image), key, name, &hold);
        return;
    }
    // Block 0 can fail too, so only a negative number leaves the status line as it is. The report
    // is built again here to append the block to its text.
    if (dump.failedBlock >= 0) {
        const ResultReport report = ReportForResult(*r, name);
        host.ShowStatus(report.background, report.foreground,
                        report.statusText + QStringLiteral(" (EEPROM block %1 of %2)").arg(dump.failedBlock).arg(kEepromBlocks));
    }
    // Serves the failed read only; after a successful one WriteChosenFile has already remembered
    // the folder.
    SetFolder(key, QFileInfo(path).absolutePath());
}
