/*
 * Completes the records of finished calibrations and bump tests, hands them to the history session
 * and saves certificates as PDF. The two submit functions take their run by value, so the
 * session's details are filled in on a copy and the caller's run stays as it was. SaveCertificate
 * works from a finished record and does not change the history.
 */
#include "CalibrationRecords.h"

#include <QFileInfo>

#include "CertificateRecord.h"
#include "HistorySession.h"
#include "OperationRecording.h"
#include "PlatformError.h"
#include "Prompts.h"
#include "ResultReport.h"
#include "Settings.h"

namespace {

const QString kCertificateFolder = QStringLiteral("CERTIFICATE");
const QString kPdfSuffix = QStringLiteral("pdf");
constexpr int kTextCertificateTitle = 435;
constexpr int kTextPdfFilter = 436;
constexpr int kTextNotWritten = 437;
constexpr int kTextCertificate = 569;

}  // namespace

HistoryRecord SubmitCalibrationRecord(CalibrationRun run)
{
    run.technician = LoadCertificateSettings().technician;
    run.simulated = OperationRecording::SessionSimulated();
    HistoryRecord record = MakeCalibrationRecord(run);
    HistorySession::Submit(record);
    return record;
}

HistoryRecord SubmitBumpTestRecord(BumpTestRecordRun run)
{
    run.simulated = OperationRecording::SessionSimulated();
    HistoryRecord record = MakeBumpTestRecord(run);
    HistorySession::Submit(record);
    return record;
}

// Returns empty without a dialog when the record yields no certificate data. A failed write is
// told in a box, while problems that still let the PDF be written give a warning and the path is
// returned.
QString SaveCertificate(Prompts& prompts, const HistoryRecord& record, const TextLookup& text)
{
    const std::optional<CertificateData> data = CertificateFromRecord(record, LoadCertificateSettings());
    if (!data)
        return {};
    const QString path = prompts.saveFile(text(kTextCertificateTitle), GetFolder(kCertificateFolder),
                                          CertificateFileName(record),
                                          text(kTextPdfFilter) + QStringLiteral("|*.pdf"), kPdfSuffix);
    if (path.isEmpty())
        return {};
    QStringList problems;
    try {
        WriteCertificatePdf(*data, path, text, &problems);
    } catch (const FileError& e) {
        const ResultReport report = ReportForPlatformError(text(kTextCertificate), FailureOf(e));
        prompts.message(text(kTextCertificate), text(kTextNotWritten) + QLatin1Char('\r') + report.boxText,
                        Prompts::Icon::Error);
        return {};
    }
    // Reached after a successful write, so a folder that failed is not remembered.
    SetFolder(kCertificateFolder, QFileInfo(path).absolutePath());
    if (!problems.isEmpty())
        prompts.message(text(kTextCertificate), problems.join(QLatin1Char('\r')), Prompts::Icon::Warning);
    return path;
}
